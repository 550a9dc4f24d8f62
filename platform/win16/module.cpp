// KERNEL module functions over the dynamic loader (dlopen, dlsym, dlclose).
#include "platform/win16/module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <vector>

#include "platform/host/hostpath.h"
#include "platform/win16/codepage.h"
#include "platform/win16/sysinfo.h"

// ---- state ----
namespace {

struct EntryTable {
  std::vector<std::pair<WORD, std::string>> entries;
};

std::mutex tableLock;
std::map<std::string, EntryTable>& EntryTables() {
  static std::map<std::string, EntryTable> tables;  // by the library's host file
  return tables;
}
std::map<void*, int>& LoadedHandles() {
  static std::map<void*, int> handles;  // handle -> loads not yet freed
  return handles;
}
std::string& TestFolder() {
  static std::string folder;
  return folder;
}

std::string FolderOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? std::string(".") : hostPath.substr(0, slash);
}

bool IsFile(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folders searched for a library given without a folder: the program folder first, then
// the Windows directory's SYSTEM folder and the Windows directory. The current directory and
// the host's library path are not searched, so no other folder can slip a library in.
std::vector<std::string> SearchFolders() {
  std::vector<std::string> folders;
  folders.push_back(TestFolder().empty() ? FolderOf(kvwin::ModuleHostPath()) : TestFolder());
  const std::string windows = kvhost::WindowsDirectoryHost();
  folders.push_back(windows + "/SYSTEM");
  folders.push_back(windows);
  return folders;
}

// The host file of a library name, or "" when none exists.
std::string FindLibrary(const std::string& name) {
  const std::size_t sep = name.find_last_of("\\/:");
  const std::string file = kvwin::LibraryFileName(sep == std::string::npos ? name : name.substr(sep + 1));
  if (sep != std::string::npos) {
    // A name with a folder is looked for in that folder only.
    const auto folder = kvhost::HostPathOf(name.substr(0, sep + 1));
    if (!folder) return "";
    const std::string path = *folder + (folder->empty() || folder->back() != '/' ? "/" : "") + file;
    return IsFile(path) ? path : "";
  }
  for (const std::string& folder : SearchFolders()) {
    const std::string path = folder + "/" + file;
    if (IsFile(path)) return path;
  }
  return "";
}

std::string HostFileOfHandle(void* handle) {
  link_map* map = nullptr;
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) return "";
  return map->l_name;
}

// The export an ordinal stands for, from the library's registered entry table.
std::string NameOfOrdinal(void* handle, WORD ordinal) {
  std::lock_guard lock(tableLock);
  const auto it = EntryTables().find(HostFileOfHandle(handle));
  if (it == EntryTables().end()) return "";
  for (const auto& [ord, name] : it->second.entries)
    if (ord == ordinal) return name;
  return "";
}

// A name in any case, matched against the entry table's names first (the Windows loader compares
// names without case), then as given and in upper case.
FARPROC FindByName(void* handle, const std::string& name) {
  std::vector<std::string> tries{name, kvwin::UpperText(name)};
  {
    std::lock_guard lock(tableLock);
    const auto it = EntryTables().find(HostFileOfHandle(handle));
    if (it != EntryTables().end())
      for (const auto& entry : it->second.entries)
        if (kvwin::UpperText(entry.second) == kvwin::UpperText(name)) tries.insert(tries.begin(), entry.second);
  }
  for (const std::string& t : tries)
    if (void* p = ::dlsym(handle, t.c_str())) return reinterpret_cast<FARPROC>(p);
  return nullptr;
}

}  // namespace

// ---- exported functions ----

// LoadLibrary: Windows loads a DLL (searching the program's folder, the system folders and the
// path) and returns its instance, or an error code below 32.
// Here: "NAME.DLL" is libname.so, looked for in the program folder, then the Windows SYSTEM
// folder and the Windows directory; 2 when no such file exists, 11 when it cannot be loaded.
HINSTANCE LoadLibrary(LPCSTR libraryName) {
  if (libraryName == nullptr || *libraryName == '\0') return LoadErrorFileNotFound;
  const std::string path = FindLibrary(libraryName);
  if (path.empty()) return LoadErrorFileNotFound;
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return LoadErrorBadFormat;
  std::lock_guard lock(tableLock);
  ++LoadedHandles()[handle];
  return reinterpret_cast<HINSTANCE>(handle);
}

// GetProcAddress: Windows finds an export by name or by ordinal (high word 0).
// Here: a name is matched without case; an ordinal is looked up in the entry table the library
// registered and then found by its export name.
FARPROC GetProcAddress(HINSTANCE module, LPCSTR procName) {
  void* handle = reinterpret_cast<void*>(module);
  {
    std::lock_guard lock(tableLock);
    if (!LoadedHandles().count(handle)) return nullptr;
  }
  const auto value = reinterpret_cast<std::uintptr_t>(procName);
  if (value == 0) return nullptr;
  if (value <= 0xFFFF) {
    const std::string name = NameOfOrdinal(handle, static_cast<WORD>(value));
    return name.empty() ? nullptr : reinterpret_cast<FARPROC>(::dlsym(handle, name.c_str()));
  }
  return FindByName(handle, procName);
}

// FreeLibrary: Windows drops one reference and unloads the DLL at the last.
// Here: the same through dlclose; a handle that LoadLibrary did not give is ignored.
void FreeLibrary(HINSTANCE module) {
  void* handle = reinterpret_cast<void*>(module);
  {
    std::lock_guard lock(tableLock);
    auto& handles = LoadedHandles();
    const auto it = handles.find(handle);
    if (it == handles.end()) return;
    if (--it->second == 0) handles.erase(it);
  }
  ::dlclose(handle);
}

void RegisterModuleEntryTable(const void* anchor, const ModuleEntry* entries, std::size_t count) {
  Dl_info info{};
  if (::dladdr(anchor, &info) == 0 || info.dli_fname == nullptr) return;
  EntryTable table;
  for (std::size_t i = 0; i < count; ++i) table.entries.emplace_back(entries[i].ordinal, entries[i].name);
  std::lock_guard lock(tableLock);
  EntryTables()[info.dli_fname] = std::move(table);
}

namespace kvwin {

std::string LibraryFileName(const std::string& libraryName) {
  std::string base = kvwin::LowerText(libraryName);
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".dll") == 0) base.resize(base.size() - 4);
  return "lib" + base + ".so";
}

void SetLibraryFolderForTests(const std::string& hostFolder) { TestFolder() = hostFolder; }

}  // namespace kvwin
