#pragma once

// The program as the benchmarks start it, for those that link the windows.
#include "core/common.h"
#include "ui/app/application.h"

#include <QString>
#include <functional>
#include <memory>

namespace bench {

// The program started on its own program folder, as a user's start is; the benchmark ends it
// (no quit of its own). adjust: options beyond the folder.
struct Panel {
    ruvex::Common common;
    std::unique_ptr<ruvex::Application> app;

    explicit Panel(const QString& programFolder,
                   const std::function<void(ruvex::ApplicationOptions&)>& adjust = {}) {
        ruvex::ApplicationOptions options;
        options.programFolder = programFolder;
        options.quit = [] {};
        if (adjust)
            adjust(options);
        app = std::make_unique<ruvex::Application>(common, options);
        app->start();
    }
};

} // namespace bench
