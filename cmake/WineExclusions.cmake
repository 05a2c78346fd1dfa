# The test cases left out of the Windows test programs when they run under Wine
# (kliche_discover_tests in src/testing/CMakeLists.txt), each group with its reason. Every
# other case of every test program runs there with the assertions it has on Linux.

set(KLICHE_WINE_EXCLUDED_price_loader_tests
  # The decimal separator comes from the Windows regional settings, which Wine takes from
  # its prefix when it starts, not from LC_ALL or LANG set for one child process.
  PricesTool.NamesTheCellWhereReadingStopped
  # Windows keeps file names in UTF-16: there is no name in another encoding to read.
  PricesTool.JsonIsUtf8WhateverTheFileIsCalled
  # Named pipes and symbolic links in folders, file modes, /dev/stdin, folders entered by
  # a descriptor: POSIX file system shapes that Windows (or Wine) has not got.
  PricesTool.AnIdlePipeOnStandardInputIsReportedNotWaitedOn
  # /dev/full as standard output.
  PricesTool.OutputThatCannotBeWrittenFailsTheRun
  PricesTool.ReadsThePriceOfAFolderWithAPathTooLongToName
  Names/PricesToolFileShape.IsReportedForWhatItIs/named_pipe
  Names/PricesToolFileShape.IsReportedForWhatItIs/folder_whose_Price_is_a_named_pipe
  Names/PricesToolFileShape.IsReportedForWhatItIs/symbolic_link_loop
  Names/PricesToolFileShape.IsReportedForWhatItIs/folder_whose_Price_is_a_symbolic_link_loop
  Names/PricesToolFileShape.IsReportedForWhatItIs/folder_whose_Price_links_to_a_name_too_long
  Names/PricesToolFileShape.IsReportedForWhatItIs/file_without_the_right_to_read_it
  Names/PricesToolFileShape.IsReportedForWhatItIs/folder_that_may_not_be_entered
  # Wine takes paths longer than Windows' 260 characters: the name is looked up and found
  # missing rather than refused as too long.
  Names/PricesToolFileShape.IsReportedForWhatItIs/path_longer_than_the_system_takes
  # Wine reports no peak working set for a process, so the memory bound cannot be read.
  HostileMemory.*
  # On Windows minizip reads a zip64 part itself and stops at its declared size, so a part
  # that inflates to more is refused by its CRC rather than by its size: refused all the same.
  Shapes/OneReading.TheArchiveIsReadOneWayOrRefused/zip64_price_sheet_declaring_100_bytes_less_than_it_inflates_to)

set(KLICHE_WINE_EXCLUDED_windows_tests
  # Shapes Windows has not got, as above.
  Catalogue/BadWorkbookTest.IsReportedAndTheWindowOpensWithWhatWasRead/named_pipe
  Catalogue/BadWorkbookTest.IsReportedAndTheWindowOpensWithWhatWasRead/symbolic_link_loop
  Catalogue/BadWorkbookTest.IsReportedAndTheWindowOpensWithWhatWasRead/symbolic_link_to_a_name_too_long
  # A million actions take a while under Wine: a test of its own (RandomUser.wine).
  RandomUser.*)

set(KLICHE_WINE_EXCLUDED_quote_tests
  # The separator from LC_ALL of the child, as above.
  QuoteToolTest.etched_foil_and_brass_congreve_print_the_windows_quote_and_their_terms
  QuoteToolTest.random_orders_on_random_workbooks_quote_what_the_window_shows
  QuoteToolTest.a_bad_price_cell_is_reported_as_the_window_reports_it
  # A named pipe and a folder entered by a descriptor, as above.
  QuoteToolTest.a_named_pipe_for_the_workbook_is_reported_not_waited_on
  QuoteToolTest.the_price_of_a_folder_with_a_path_too_long_to_name_is_read
  # Named pipes, devices, disks of their own (tmpfs), /dev/full as standard output and a
  # pipe whose reader has gone with SIGPIPE ignored: POSIX shapes, as above.
  QuoteToolTest.a_pdf_is_written_whole_or_not_at_all
  QuoteToolTest.output_that_cannot_be_written_fails_the_run
  QuoteToolTest.a_batch_stops_when_its_reader_has_gone)
set(KLICHE_WINE_EXCLUDED_quote_output_tests
  # Qt's print dialog on Windows is the system's own (PrintDlgEx), not a QDialog that the
  # test can see and close: under Wine the case saw no dialog open.
  QuoteOutput.PrintingOpensQtsPrintDialogFromTheModule
  # On Windows the Documents folder is the shell's known folder of the user, which the
  # test cannot point into its temporary folder as it does through HOME on Linux.
  QuoteOutput.SaveOffersTheDatedNameInDocumentsAndWritesTheQuote
  QuoteOutput.TheQuoteIsOfferedInTheDocumentsFolderOrHome
  # The print dialog as above; the failed saves need disks of their own (tmpfs mounts).
  QuoteOutput.PrintingToAFileOffersTheQuotesNameAndWritesItWhole
  QuoteOutput.AFailedSaveIsReportedAndTheDialogOpensAgainOnTheName)

set(KLICHE_WINE_EXCLUDED_app_tests
  # A symbolic link loop and a named pipe, as above.
  ArgumentsTest.ASymbolicLinkLoopIsLeftToTheWorkbooksReport
  ArgumentsTest.WrongCommandLinesFailWithAMessage)

# Qt's offscreen platform on Windows reads fonts with FreeType from one folder, where Wine
# has none of the design's. This case runs on Qt's windows platform instead, as a test of
# its own (QtViewTest.fonts_on_the_windows_platform).
set(KLICHE_WINE_EXCLUDED_qtview_tests
  QtViewTest.widgets_show_the_design_and_follow_every_change
  # The tip's contrast is measured on the text it draws, which needs a font; this case runs
  # on the windows platform too, with the style's own tip colours (as a test of its own,
  # QtViewTest.hint_tip_on_the_windows_platform).
  QtViewTest.a_hint_shows_readable_and_inside_the_screen)
# The same, and on the windows platform the check measures wrong: its metrics put the end
# of "Гравировка" a pixel past its 80-pixel box (advance 81, ink box to 80), while the
# pixels drawn end inside it (the last dark column is the box's last but one). The main
# window's captions are looked at in scripts/windows.sh's screenshot instead.
set(KLICHE_WINE_EXCLUDED_windows_gui_tests
  WindowLook.every_caption_fits_the_box_it_was_designed_for
  # The build-up tip's contrast, measured on drawn text, as the tip's case above.
  WindowGuiTest.the_build_up_tip_stays_on_the_screen_and_reads_well)
