#pragma once
// One stream of an OLE2 compound document, read along its chain of sectors: 512- or
// 4,096-byte sectors chained by the FAT, or, for a stream under 4,096 bytes, 64-byte
// sectors of the root's mini stream chained by the mini FAT.

#include "prices/xls/byte_source.h"
#include "prices/xls/ole2_directory.h"

#include <memory>
#include <string>

namespace kliche::xls {

// The stream `entry` of `document`, whose directory checkOle2Directory() gave `contents`.
// Its whole chain is followed and checked before it is returned: a chain shorter than the
// stream's size, one that comes back to a sector it passed, a sector past the end of the
// file or of the mini stream, a mini stream that is itself damaged. Throws PriceError
// naming `file` for any of them. `document` must outlive the stream.
std::unique_ptr<ByteSource> openOle2Stream(ByteSource& document, const Ole2Contents& contents,
                                           const Ole2StreamEntry& entry, const std::string& file);

} // namespace kliche::xls
