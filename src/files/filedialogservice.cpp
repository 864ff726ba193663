/*
 * Keeps the single installed dialog service in a file-level owner: current() hands it out, and
 * install() replaces it, destroying the previous one.
 */
#include "filedialogservice.h"

#include <stdexcept>

namespace zuvo {
namespace {
std::unique_ptr<FileDialogService> g_service;
}

FileDialogService &FileDialogService::current()
{
    if (!g_service)
        throw std::logic_error("no file dialog service installed");
    return *g_service;
}

void FileDialogService::install(std::unique_ptr<FileDialogService> service) { g_service = std::move(service); }

} // namespace zuvo
