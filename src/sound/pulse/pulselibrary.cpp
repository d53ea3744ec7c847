// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pulselibrary.h"

#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>

namespace diapason {

const PulseFunctions* loadPulseFunctions(const std::string& library, std::string* whyNot)
{
    static std::mutex mutex;
    // Never closed nor freed: the table's functions may run on a mainloop
    // thread until the program ends, and a session still open when exit()
    // is called (the toolkit's own, on a lost display) still calls them from
    // the exit handlers, after static objects would have been destroyed.
    static auto& loaded = *new std::map<std::string, std::unique_ptr<const PulseFunctions>>;
    const std::lock_guard lock(mutex);
    if (const auto it = loaded.find(library); it != loaded.end()) {
        return it->second.get();
    }
    // Local: its symbols stay out of the way of anything else in the process.
    void* const handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        *whyNot = error != nullptr ? error : library + ": cannot be opened";
        return nullptr;
    }
    auto functions = std::make_unique<PulseFunctions>();
#define DIAPASON_PULSE_RESOLVE(ours, theirs)                                                       \
    functions->ours = reinterpret_cast<decltype(&::theirs)>(dlsym(handle, #theirs));               \
    if (functions->ours == nullptr) {                                                              \
        *whyNot = library + " has no " #theirs;                                                    \
        dlclose(handle);                                                                           \
        return nullptr;                                                                            \
    }
    DIAPASON_PULSE_FUNCTIONS(DIAPASON_PULSE_RESOLVE)
#undef DIAPASON_PULSE_RESOLVE
    return loaded.emplace(library, std::move(functions)).first->second.get();
}

} // namespace diapason
