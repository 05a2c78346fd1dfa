#pragma once
// The program kliche as a function, so that the shipped `kliche` and the start-up
// benchmark's build (bench/startup) are two thin mains over the same code.

namespace kliche::app {

// Reads the command line, then runs the calculator until its main window is closed;
// returns the exit status of the process.
int runProgram(int argc, char** argv);

} // namespace kliche::app
