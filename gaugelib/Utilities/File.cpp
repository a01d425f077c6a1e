/*
 * Implements files and folders over POSIX calls and std::filesystem. A folder search lists the
 * entries of one kind, sorts them, keeps the matches and hands them over in an iterator that
 * stands on the first one. A file is opened before it is read or written; reads go byte by byte
 * through one buffer, and a write first moves the descriptor back by the bytes still unread there.
 * Type and creator codes come from a shared table built on first use, so the configuration folder
 * must be set before that.
 */
#include "gaugelib/Utilities/File.h"

#include "foundation/Paths.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Utilities {

namespace fs = std::filesystem;

namespace {

constexpr const char* kInvalidDirectory = "Invalide directory!";
constexpr std::size_t kFolderNameLimit = 31;
constexpr std::size_t kReadChunk = 4096;

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The path without trailing "/" (the root stays "/").
std::string Trimmed(std::string path) {
    // The size test keeps the root: "/a//" becomes "/a", and "//" becomes "/", not an empty text.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string ParentOf(const std::string& path) {
    const std::string trimmed = Trimmed(path);
    const std::size_t slash = trimmed.rfind('/');
    // The empty result means no parent, and callers test for it: "/a/b/" gives "/a", "/a" gives
    // "/", while "/" and a bare "a" give nothing.
    if (trimmed == "/" || slash == std::string::npos) {
        return {};
    }
    return slash == 0 ? std::string("/") : trimmed.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::string trimmed = Trimmed(path);
    const std::size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// The part of a file name after its last "." (none without one).
String ExtensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? String() : String(name.substr(dot + 1));
}

String Replaced(const String& text, char from, char to) {
    std::string copy(text.GetCharPointer(), text.Length());
    std::replace(copy.begin(), copy.end(), from, to);
    return String(copy);
}

// The entries of a folder of one kind, by name (the file system gives them in no set order).
std::vector<fs::directory_entry> EntriesOf(const std::string& folder, bool folders) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    // The error_code forms keep the file system from throwing: a folder that is missing or
    // unreadable gives an empty list, and an error midway ends the loop with the entries found so
    // far.
    for (fs::directory_iterator i(folder, ec), end; !ec && i != end; i.increment(ec)) {
        std::error_code kind;
        if (folders ? i->is_directory(kind) : i->is_regular_file(kind)) {
            entries.push_back(*i);
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) {
                  return a.path() < b.path();
              });
    return entries;
}

[[noreturn]] void CreationFailed(const String& name, const char* step, int error) {
    throw ExceptionResourceNotAvailable(String("Creation of subdirectory '") + name +
                                        String("' failed. Error of ") + String(step) +
                                        String(": ") + String(static_cast<std::int32_t>(error)));
}

String& ConfigurationFolder() {
    static auto* folder = new String();
    return *folder;
}

} // namespace

// ---- iterators --------------------------------------------------------------------------------

FileIterator::FileIterator(const List<SmartPointer<File>>& files)
    : m_files(files), m_position(m_files.Begin()) {}

// The position is taken anew from the copied list, so it refers to this object's own m_files;
// m_files must stay declared before m_position, since members are initialised in that order.
FileIterator::FileIterator(const FileIterator& other)
    : m_files(other.m_files), m_position(m_files.Begin()) {}

SmartPointer<File> FileIterator::Current() const {
    if (!IsValid()) {
        throw ExceptionResourceNotAvailable("FileIterator is not valid");
    }
    return m_position.Current();
}

File& FileIterator::operator*() const {
    return *Current();
}

DirectoryIterator::DirectoryIterator(const List<SmartPointer<Directory>>& folders)
    : m_folders(folders), m_position(m_folders.Begin()) {}

DirectoryIterator::DirectoryIterator(const DirectoryIterator& other)
    : m_folders(other.m_folders), m_position(m_folders.Begin()) {}

Directory& DirectoryIterator::Current() const {
    if (!IsValid()) {
        throw ExceptionResourceNotAvailable("FileIterator is not valid");
    }
    return *m_position.Current();
}

// ---- folders ----------------------------------------------------------------------------------

SmartPointer<Directory> Directory::NewInstance(DirectoryType type, const String& path) {
    if (type == DirectoryAbsolute) {
        const std::string location(path);
        // ParentOf gives an empty text for "/", so the root is tested itself; "/a/new" is tested
        // through "/a".
        if (location.empty() || location[0] != '/' ||
            !IsFolder(ParentOf(location).empty() ? location : ParentOf(location))) {
            throw ExceptionResourceNotAvailable("Error: Directory does not exist");
        }
    }
    return SmartPointer<Directory>(new Directory_POSIX(type, path));
}

Directory_POSIX::Directory_POSIX(DirectoryType type, const String& path) : m_type(type) {
    switch (type) {
    case DirectoryAbsolute:
        m_location = Trimmed(std::string(path));
        break;
    case DirectoryPreferences:
        m_location = hl::paths::UserConfigFolder().string();
        break;
    case DirectoryDefault:
    case DirectoryCurrent: {
        std::error_code ec;
        // The working folder is taken once, here: a later change of it does not move this object.
        // On failure the location stays empty, which LocationText answers with kInvalidDirectory.
        m_location = fs::current_path(ec).string();
        break;
    }
    default:
        break;
    }
}

Directory_POSIX::Directory_POSIX(const std::string& location)
    : m_location(Trimmed(location)), m_type(DirectoryAbsolute) {}

String Directory_POSIX::ConvSeperatorDependend(const String& path) {
    return Replaced(path, '/', ':');
}

String Directory_POSIX::ConvSeperatorIndependend(const String& path) {
    return Replaced(path, ':', '/');
}

String Directory_POSIX::LocationText() const {
    if (m_type == DirectoryInvalid || m_location.empty() || !IsFolder(m_location)) {
        return kInvalidDirectory;
    }
    return String(m_location);
}

Diagnostics::String Directory_POSIX::GetValueString() const {
    return LocationText().GetValueString();
}

String Directory_POSIX::GetFullPath() {
    return LocationText();
}

String Directory_POSIX::GetName() {
    // The folder's own name. Taking the next-to-last component instead would name the parent
    // folder; no caller wants that, and the operation is meant to give the folder's name.
    const String path = GetFullPath();
    return String(NameOf(std::string(path)));
}

SmartPointer<Directory> Directory_POSIX::GetParent() {
    if (m_type == DirectoryInvalid || !IsFolder(m_location)) {
        return {};
    }
    const std::string parent = ParentOf(m_location);
    if (parent.empty() || !IsFolder(parent)) {
        return {};
    }
    return SmartPointer<Directory>(new Directory_POSIX(parent));
}

std::int32_t Directory_POSIX::Create(const String& name) {
    const std::string full(name);
    const std::string cut = full.substr(0, hl::Utf8FitLength(full, kFolderNameLimit));
    if (m_type == DirectoryInvalid || !IsFolder(m_location)) {
        CreationFailed(name, "FSpGetDirectoryID", ENOENT);
    }
    // The cut name is tested before the join, because joining a path with an absolute one would
    // drop m_location.
    if (!hl::IsSafePathComponent(cut)) {
        CreationFailed(name, "FSpDirCreate", EINVAL);
    }
    const std::string target = (fs::path(m_location) / cut).string();
    if (::mkdir(target.c_str(), hl::kSharedFolderMode) == 0) {
        return 0;
    }
    // Saved first, because the stat inside IsFolder may overwrite errno. A plain file of that name
    // also gives EEXIST and is then reported as a failure.
    const int error = errno;
    if (error == EEXIST && IsFolder(target)) {
        return kFolderExists;
    }
    CreationFailed(name, "FSpDirCreate", error);
}

DirectoryIterator Directory_POSIX::GetFirstDirectory(const String& pattern) {
    List<SmartPointer<Directory>> found;
    if (m_type != DirectoryInvalid) {
        const std::string wanted = hl::AsciiLower(std::string(pattern));
        for (const fs::directory_entry& entry : EntriesOf(m_location, true)) {
            if (hl::AsciiLower(entry.path().filename().string()).find(wanted) !=
                std::string::npos) {
                found.Append(SmartPointer<Directory>(new Directory_POSIX(entry.path().string())));
            }
        }
    }
    return DirectoryIterator(found);
}

FileIterator Directory_POSIX::GetFirstFile(const String& pattern, const String& typeFilter) {
    List<SmartPointer<File>> found;
    if (m_type == DirectoryInvalid) {
        return FileIterator(found);
    }
    std::string wanted = hl::AsciiLower(std::string(pattern));
    // Noted before the stars are removed. Their place does not matter: "set*" becomes "set" and
    // also takes "mysettings.txt", and "*" alone becomes an empty text that every name contains.
    const bool wildcard = wanted.find('*') != std::string::npos;
    std::erase(wanted, '*');
    const bool anyType = typeFilter == String("*");
    for (const fs::directory_entry& entry : EntriesOf(m_location, false)) {
        const std::string name = entry.path().filename().string();
        const std::string lower = hl::AsciiLower(name);
        if (lower.find(wanted) == std::string::npos) {
            continue;
        }
        std::optional<std::pair<std::uint32_t, std::uint32_t>> codes;
        // With "*" the converter must stay untouched: its constructor runs this very search, and
        // entering FileTypeConverter::Instance again while its static object is being initialised
        // is undefined behaviour.
        if (!anyType) {
            // Only files of the filter's type; they take the filter's codes.
            codes.emplace(FileTypeConverter::GetMacType(typeFilter),
                          FileTypeConverter::GetMacCreator(typeFilter));
            // Codes are compared, not extensions, so two extensions with the same type code pass
            // for each other; one without a row counts as type 0.
            if (FileTypeConverter::GetMacType(ExtensionOf(name)) != codes->first) {
                continue;
            }
        }
        // For the pattern "log", "log.old.txt" and a plain "log" pass, while "mylog.txt" got
        // through the test above and stops here.
        if (wildcard || lower.substr(0, lower.find('.')) == wanted) {
            found.Append(SmartPointer<File>(
                codes ? new File_POSIX(entry.path().string(), codes->first, codes->second)
                      : new File_POSIX(entry.path().string())));
        }
    }
    return FileIterator(found);
}

// ---- files ------------------------------------------------------------------------------------

SmartPointer<File> File::NewInstance(const String& path) {
    return SmartPointer<File>(new File_POSIX(path));
}

File_POSIX::File_POSIX(const String& path) : m_path(path) {
    std::error_code ec;
    // Made absolute once, so a later change of the working folder does not matter; ".." is removed
    // from the text alone, without looking at links. From "/w", "a/../b" becomes "/w/b".
    m_location = fs::absolute(fs::path(std::string(path)), ec).lexically_normal().string();
}

// The empty m_path marks a file found by a search: Open may create it again, and the write error
// shows m_location instead.
File_POSIX::File_POSIX(const std::string& location) : m_location(location), m_path("") {}

File_POSIX::File_POSIX(const std::string& location, std::uint32_t type, std::uint32_t creator)
    : m_location(location), m_path(""), m_codes(std::in_place, type, creator) {}

std::pair<std::uint32_t, std::uint32_t> File_POSIX::Codes() const {
    if (!m_codes) {
        // Asked only now: the converter itself lists files while it is being made.
        const String extension = ExtensionOf(NameOf(m_location));
        // Stored first, so a name without extension keeps 0 and 0 and is not looked up again; an
        // extension without a row gets 0 and kDefaultCreator instead.
        m_codes.emplace(0, 0);
        if (extension.Length() != 0) {
            m_codes.emplace(FileTypeConverter::GetMacType(extension),
                            FileTypeConverter::GetMacCreator(extension));
        }
    }
    return *m_codes;
}

File_POSIX::~File_POSIX() = default;

void File_POSIX::Open(FileMode) {
    // Text and binary mode read the same bytes on POSIX.
    const bool givenAbsolute = m_path.Length() != 0 && m_path.GetCharPointer()[0] == '/';
    if (!givenAbsolute && !Exists(m_location)) {
        const int made = ::open(m_location.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                hl::kSharedFileMode);
        if (made < 0) {
            throw ExceptionResourceNotAvailable(m_path + String(" could not be created."));
        }
        ::close(made);
    }
    // Read and write is tried first, and any failure leads to a read-only attempt, which
    // CheckWritable later sees in m_writable. There is no O_TRUNC or O_APPEND: existing content
    // stays, and writing starts at byte 0.
    int fd = ::open(m_location.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        fd = ::open(m_location.c_str(), O_RDONLY | O_CLOEXEC);
        m_writable = false;
    }
    if (fd < 0) {
        throw ExceptionResourceNotAvailable(String("File open failed: ") + String(m_location));
    }
    m_stream.reset(fd);
    m_buffer.clear();
    m_bufferPosition = 0;
    // Even an empty file starts with the state false; only a read that finds nothing sets it, so a
    // loop until EndOfFile runs at least once.
    m_endOfFile = false;
}

void File_POSIX::Close() {
    m_stream.reset();
    m_buffer.clear();
    m_bufferPosition = 0;
}

int File_POSIX::NextByte() {
    if (m_bufferPosition == m_buffer.size()) {
        m_buffer.resize(kReadChunk);
        m_bufferPosition = 0;
        // The -1 stays for a closed file, so a closed stream, a read error and the real end all
        // take the same way out below.
        ssize_t got = -1;
        if (m_stream.valid()) {
            do {
                got = ::read(m_stream.get(), m_buffer.data(), m_buffer.size());
            } while (got < 0 && errno == EINTR);
        }
        // Shrunk to the bytes that came, since the buffer's size marks its end: 10 bytes read give
        // size 10, and the eleventh call reads again.
        m_buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        if (m_buffer.empty()) {
            m_endOfFile = true;
            return -1;
        }
    }
    // The unsigned cast keeps byte 0xFF at 255; as a signed char it would be -1 and look like the
    // end.
    return static_cast<unsigned char>(m_buffer[m_bufferPosition++]);
}

String File_POSIX::GetLine() {
    std::string line;
    for (int c = NextByte(); c >= 0 && c != '\n'; c = NextByte()) {
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line[0] == '\r') {
        line.erase(0, 1);
    }
    return String(line);
}

std::uint32_t File_POSIX::Read(void* buffer, std::uint32_t count) {
    auto* out = static_cast<char*>(buffer);
    std::uint32_t done = 0;
    // Takes bytes through NextByte like GetLine, so both can be mixed. Reading exactly the bytes
    // that are left does not set the end-of-file state; the next read does.
    for (; done < count; ++done) {
        const int c = NextByte();
        if (c < 0) {
            break;
        }
        out[done] = static_cast<char>(c);
    }
    return done;
}

void File_POSIX::CheckWritable() const {
    if (!m_writable || !m_stream.valid()) {
        String message("File write failed: %FILENAME%, probably write protected");
        message.Replace("%FILENAME%", m_path.Length() != 0 ? m_path : String(m_location));
        throw ExceptionResourceNotAvailable(message);
    }
}

void File_POSIX::Write(const void* bytes, std::uint32_t count) {
    CheckWritable();
    // Bytes read ahead are given back, so the write lands where the reader stands.
    const std::size_t ahead = m_buffer.size() - m_bufferPosition;
    // After a 4096-byte refill with 10 bytes handed out, 4086 are ahead: the seek goes from 4096
    // back to 10, and the buffer is dropped because the write may change those bytes on disk.
    if (ahead != 0) {
        ::lseek(m_stream.get(), -static_cast<off_t>(ahead), SEEK_CUR);
        m_buffer.clear();
        m_bufferPosition = 0;
    }
    // A failed write is not reported, as with the buffered stream this stands for.
    (void)hl::WriteAll(m_stream.get(), {static_cast<const std::uint8_t*>(bytes), count});
}

void File_POSIX::Write(const String& text) {
    Write(text.GetCharPointer(), text.Length());
}

// Stops at the first NUL in the text, whereas Write(text) sends all Length() bytes.
File& File_POSIX::operator<<(const String& text) {
    Write(text.GetCharPointer(),
          static_cast<std::uint32_t>(std::char_traits<char>::length(text.GetCharPointer())));
    return *this;
}

String File_POSIX::GetName() {
    return String(NameOf(m_location));
}

String File_POSIX::GetPathWithName() {
    const SmartPointer<Directory> parent = GetParentDirectory();
    if (!parent) {
        return m_path.Length() != 0 ? m_path : String(m_location);
    }
    const String folder = parent->GetFullPath();
    // The root already ends with "/", so "x" there gives "/x" and not "//x".
    return folder == String("/") ? folder + GetName() : folder + String("/") + GetName();
}

SmartPointer<Directory> File_POSIX::GetParentDirectory() {
    const std::string parent = ParentOf(m_location);
    if (parent.empty() || !IsFolder(parent)) {
        return {};
    }
    return SmartPointer<Directory>(new Directory_POSIX(parent));
}

bool File_POSIX::Remove() {
    return ::unlink(m_location.c_str()) == 0 || errno == ENOENT;
}

std::uint32_t File_POSIX::GetFileSize() {
    struct stat info {};
    if (::stat(m_location.c_str(), &info) != 0) {
        return 0;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // Clamped rather than wrapped: 5 GiB gives 4294967295, where a plain cast would give
    // 1073741824.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

String File_POSIX::GetModificationDate() {
    struct stat info {};
    std::tm local{};
    if (::stat(m_location.c_str(), &info) != 0 ||
        ::localtime_r(&info.st_mtime, &local) == nullptr) {
        return String();
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return String(text);
}

bool File_POSIX::Accessable(bool forWriting) {
    if (!Exists(m_location)) {
        return false;
    }
    return !forWriting || ::access(m_location.c_str(), W_OK) == 0;
}

// ---- file types -------------------------------------------------------------------------------

std::uint32_t FileTypeConverter::FourCharCode(const String& text) {
    std::uint32_t code = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const char c = i < text.Length() ? text.GetCharPointer()[i] : ' ';
        // Each step moves the code up a byte: "shlb" gives 0x73686C62 and "ab" gives 0x61622020.
        // The unsigned cast keeps a character above 0x7F from setting the higher bits.
        code = (code << 8) | static_cast<unsigned char>(c);
    }
    return code;
}

// The folder is read once, when Instance first builds the table; a later call changes the text but
// not the table.
void FileTypeConverter::SetConfigurationFolder(const String& absolutePath) {
    ConfigurationFolder() = absolutePath;
}

FileTypeConverter& FileTypeConverter::Instance() {
    static auto* pmInstance = new FileTypeConverter(ConfigurationFolder());
    return *pmInstance;
}

std::uint32_t FileTypeConverter::GetMacType(const String& extension) {
    return Instance().TypeOf(extension);
}

std::uint32_t FileTypeConverter::GetMacCreator(const String& extension) {
    return Instance().CreatorOf(extension);
}

FileTypeConverter::FileTypeConverter(const String& configurationFolder) {
    m_types["dll"] = "shlb";
    m_creators["dll"] = "????";
    if (configurationFolder.Length() == 0) {
        return;
    }
    try {
        SmartPointer<Directory> root =
            Directory::NewInstance(Directory::DirectoryAbsolute, configurationFolder);
        DirectoryIterator folders = root->GetFirstDirectory("Configuration");
        if (folders.IsValid()) {
            // The pattern has no "*", so "FileTypes.txt" is taken and "FileTypes2.txt" is not.
            // Only the first matching folder is searched.
            FileIterator files = folders.Current().GetFirstFile("FileTypes", "*");
            if (files.IsValid()) {
                ReadConfiguration(*files);
            }
        }
    } catch (const Exception&) {
        // The rows read so far stay.
    }
}

void FileTypeConverter::ReadConfiguration(File& file) {
    file.Open(File::FileModeText);
    try {
        while (!file.EndOfFile()) {
            const String line = file.GetLine();
            // The line "txt=TEXT,ttxt" gives "txt", "TEXT" and "ttxt": the type is the first four
            // characters after "=", the creator those after ",". All three are cut before the maps
            // change, so a line that throws here leaves no half row.
            const String extension = line.GetToken(0, '=');
            const String type = line.GetToken(1, '=').Mid(0, 4);
            const String creator = line.GetToken(1, ',').Mid(0, 4);
            m_types[extension] = type;
            m_creators[extension] = creator;
        }
    } catch (const Exception&) {
        file.Close();
        throw;
    }
    file.Close();
}

std::uint32_t FileTypeConverter::TypeOf(const String& extension) const {
    try {
        // A missing key shows as ExceptionOutOfBound; that is the normal case of an extension
        // without a row and becomes type 0.
        return FourCharCode(m_types[extension]);
    } catch (const ExceptionOutOfBound&) {
        return 0;
    }
}

std::uint32_t FileTypeConverter::CreatorOf(const String& extension) const {
    try {
        return FourCharCode(m_creators[extension]);
    } catch (const ExceptionOutOfBound&) {
        return kDefaultCreator;
    }
}

} // namespace Utilities
