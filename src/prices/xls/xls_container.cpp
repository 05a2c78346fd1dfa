#include "prices/xls/xls_container.h"

#include "prices/workbook_errors.h"
#include "prices/xls/ole2_directory.h"

#include <gsf/gsf-infile-impl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <memory>
#include <mutex>

namespace kliche::xls {

namespace {

using workbook::fail;

struct Unref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <typename T> using Ref = std::unique_ptr<T, Unref>;

// A libgsf input as the BIFF reader wants the workbook stream and as the directory check
// wants the whole document.
class GsfStreamBytes : public StreamBytes, public Ole2Source {
public:
    explicit GsfStreamBytes(GsfInput* input) : input_(input) {}
    std::uint64_t size() const override {
        return static_cast<std::uint64_t>(gsf_input_size(input_));
    }
    bool read(std::uint64_t offset, std::size_t n, std::uint8_t* out) override {
        if (gsf_input_seek(input_, static_cast<gsf_off_t>(offset), G_SEEK_SET)) return false;
        return gsf_input_read(input_, n, out) != nullptr;
    }

private:
    GsfInput* input_;
};

// libgsf notes what it finds wrong in a damaged file through GLib's log, in its own
// domains; the failure itself is reported here, with the file's name, so those notes are
// dropped. Only libgsf's domains are silenced: the GLib of this process is also Qt's, and
// what is logged in the default domain or GLib's own goes where it went before.
void ignoreLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void initialise() {
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        for (const char* domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain,
                              static_cast<GLogLevelFlags>(
                                  G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                  G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
                              ignoreLog, nullptr);
    });
}

// Stream `index` of the compound document, or null. gsf_infile_child_by_index() logs a
// stream it cannot open (a chain of blocks too short for the stream's size) in GLib's
// default domain, which is not libgsf's alone; the class's own function hands the reason
// back as an error instead, which is dropped like the notes.
GsfInput* openStream(GsfInfile* ole, int index) {
    GError* error = nullptr;
    GsfInput* stream =
        GSF_INFILE_CLASS(G_OBJECT_GET_CLASS(ole))->child_by_index(ole, index, &error);
    if (error) {
        g_error_free(error);
        if (stream) g_object_unref(stream);
        return nullptr;
    }
    return stream;
}

} // namespace

void readXlsWorkbook(const char* path, std::string_view bytes, const std::string& file,
                     const CellMap& map, PriceCellValues& cells, std::u16string* activeSheetName) {
    initialise();
    Ref<GsfInput> input;
    GError* error = nullptr;
    if (path) {
        input.reset(gsf_input_stdio_new(path, &error));
        if (!input) {
            if (error) g_error_free(error);
            fail(file, "не читается.");
        }
    } else {
        input.reset(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                         static_cast<gsf_off_t>(bytes.size()), FALSE));
        if (!input) fail(file, "не читается.");
    }
    // libgsf parses the directory by recursion and with no bound of its own.
    GsfStreamBytes document(input.get());
    checkOle2Directory(document, file);
    Ref<GsfInfile> ole(gsf_infile_msole_new(input.get(), &error));
    if (!ole) {
        if (error) g_error_free(error);
        fail(file, "повреждена: неверная структура составного документа OLE2.");
    }
    // Names in a compound document are compared without regard to case.
    const int streams = gsf_infile_num_children(ole.get());
    if (streams > kMaxStreams) fail(file, "повреждена: слишком много потоков в документе.");
    int workbook = -1, book = -1;
    for (int i = 0; i < streams; ++i) {
        const char* name = gsf_infile_name_by_index(ole.get(), i);
        if (!name) continue;
        if (g_ascii_strcasecmp(name, "Workbook") == 0 && workbook < 0) workbook = i;
        if (g_ascii_strcasecmp(name, "Book") == 0 && book < 0) book = i;
    }
    const int chosen = workbook >= 0 ? workbook : book;
    if (chosen < 0)
        fail(file, "не является книгой Excel: это другой документ Microsoft Office "
                   "(в нём нет потока книги).");
    Ref<GsfInput> stream(openStream(ole.get(), chosen));
    if (!stream) fail(file, "повреждена: поток книги не открывается.");
    if (GSF_IS_INFILE(stream.get()) && gsf_infile_num_children(GSF_INFILE(stream.get())) > 0)
        fail(file, "повреждена: поток книги является папкой.");
    if (static_cast<std::uint64_t>(gsf_input_size(stream.get())) > kMaxWorkbookStream)
        fail(file, "слишком велика: поток книги больше " +
                       std::to_string(kMaxWorkbookStream >> 20) + " МБ.");
    GsfStreamBytes streamBytes(stream.get());
    readBiffWorkbook(streamBytes, file, map, cells, activeSheetName);
}

} // namespace kliche::xls
