// A file's text through a window's text area: the area gives back exactly the text it was given,
// so that Open then Save, and a run's result saved, keep every byte of the file.
#include "core/textfile.h"
#include "ui/textarea.h"

#include "fuzzfile.h"

#include <QApplication>

using namespace ruvex;

// The font library keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TextArea* const area = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_textarea";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives as long as the process
        return new TextArea;
    }();
    const QString text = textFromBytes(QByteArrayView(data, static_cast<qsizetype>(size)));
    area->setWindowText(text);
    FUZZ_CHECK(area->windowText() == text);
    FUZZ_CHECK(area->windowTextLength() == text.size());
    return 0;
}
