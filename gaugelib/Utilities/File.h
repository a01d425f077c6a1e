// GaugeLib's file layer: files and folders reached through the abstract classes `File` and
// `Directory`, made by `File::NewInstance` and `Directory::NewInstance` and held in smart
// pointers; `FileTypeConverter`, the table from file-name extension to four-character type and
// creator codes; and the iterators over a folder search.
//
// On POSIX a location is an absolute path; paths use "/" between components and are answered
// as they are. The platform form with ":" between components remains as two text functions,
// `Directory_POSIX::ConvSeperatorDependend` and `ConvSeperatorIndependend` (every "/" to ":" and
// back). Files carry no type and creator codes of their own here: both come from the file
// name's extension through `FileTypeConverter`.
//
// Behaviours kept on purpose:
// - `GetLine` reads up to the next LF (not part of the line) and drops one CR at the start of
//   the line only; a CR elsewhere stays. `EndOfFile` turns true once a read has reached the end
//   of the file, so a file whose last line ends with LF gives one more, empty, line.
//   A line of any length is read whole (no 999-character limit), so a loop that reads until
//   `EndOfFile` always ends.
// - A file path that begins with "/" and names no existing file is not created by `Open`, which
//   fails with "File open failed: <path>"; a file found by a folder search is created when it
//   has gone. A file that cannot be opened for writing is opened read-only, and every write
//   then throws "File write failed: <path>, probably write protected".
// - `GetFirstFile(pattern, filter)`: lower-cased names; a pattern with "*" takes every name that
//   contains it without the "*"s; one without takes the names whose part before the first "."
//   equals it. A filter other than "*" is an extension: only files of its type code are taken.
// - `GetFirstDirectory(pattern)`: every subfolder whose lower-cased name contains the pattern.
// - Both searches take the entries in name order (the file system gives them in no set order,
//   and callers use the first result); their iterators stand on the first and do not advance.
// - `FileTypeConverter`: built-in row dll = "shlb", "????"; an extension without a row has type 0
//   and creator 'I1TO'. Its configuration file ("FileTypes*" in a folder whose name contains
//   "configuration") is looked for only in the folder the library is given
//   (`SetConfigurationFolder`), never in the working folder. Lines read extension=type,creator;
//   the first line without "=" or "," ends the reading. A type or creator text shorter than four
//   characters is padded with blanks.
//
// Process-wide state: the converter (`FileTypeConverter::Instance`) is made on first use and
// kept to the end of the process; its table is never read again. One thread at a time.
#pragma once

#include "foundation/SafeFiles.h"
#include "gaugelib/Utilities/Containers.h"
#include "gaugelib/Utilities/SmartPointer.h"
#include "gaugelib/Utilities/String.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Utilities {

class Directory;
class File;

class FileIterator {
public:
    explicit FileIterator(const List<SmartPointer<File>>& files);
    FileIterator(const FileIterator& other);
    bool IsValid() const { return m_position.IsValid(); }
    // Throw ExceptionResourceNotAvailable "FileIterator is not valid" when not valid.
    SmartPointer<File> Current() const;
    File& operator*() const;

private:
    List<SmartPointer<File>> m_files;
    ListIterator<SmartPointer<File>> m_position;
};

class DirectoryIterator {
public:
    explicit DirectoryIterator(const List<SmartPointer<Directory>>& folders);
    DirectoryIterator(const DirectoryIterator& other);
    bool IsValid() const { return m_position.IsValid(); }
    // Throws ExceptionResourceNotAvailable "FileIterator is not valid" (sic) when not valid.
    Directory& Current() const;

private:
    List<SmartPointer<Directory>> m_folders;
    ListIterator<SmartPointer<Directory>> m_position;
};

class Directory {
public:
    enum DirectoryType : std::uint8_t {
        DirectoryDefault = 0,     // the working folder
        DirectoryCurrent = 1,     // the working folder
        DirectoryPreferences = 2, // the user's configuration folder
        DirectoryAbsolute = 3,    // the folder whose path is given
        DirectoryInvalid = 4,     // none: lists nothing, has no parent
    };

    virtual ~Directory() = default;
    // Makes a subfolder (name cut to 31 bytes at a character boundary); answers 0 when made and
    // kFolderExists when a folder of that name is there. Throws ExceptionResourceNotAvailable
    // "Creation of subdirectory '<name>' failed. Error of ...: <errno>" otherwise (a name that
    // is not one path component fails so too).
    virtual std::int32_t Create(const String& name) = 0;
    virtual DirectoryIterator GetFirstDirectory(const String& pattern) = 0;
    virtual FileIterator GetFirstFile(const String& pattern, const String& typeFilter) = 0;
    // Null when there is none.
    virtual SmartPointer<Directory> GetParent() = 0;
    // The folder's own name (the last component of GetFullPath).
    virtual String GetName() = 0;
    // The absolute path without a trailing "/", or "Invalide directory!" without a folder.
    virtual String GetFullPath() = 0;
    virtual void Invariant() const {}
    virtual Diagnostics::String GetValueString() const { return {}; }

    // Type 3: throws ExceptionResourceNotAvailable "Error: Directory does not exist" unless the
    // path is absolute and its parent folder exists (the folder itself may be missing).
    static SmartPointer<Directory> NewInstance(DirectoryType type, const String& path);

    static constexpr std::int32_t kFolderExists = -48;
};

class File {
public:
    enum FileMode : std::uint8_t { FileModeText = 0, FileModeBinary = 1 };

    virtual ~File() = default;
    // Throws ExceptionResourceNotAvailable "<path> could not be created." or "File open failed:
    // <path>".
    virtual void Open(FileMode mode) = 0;
    virtual void Close() = 0;
    virtual File& operator<<(const String& text) = 0;
    virtual String GetLine() = 0;
    virtual bool EndOfFile() = 0;
    virtual void Write(const void* bytes, std::uint32_t count) = 0;
    virtual void Write(const String& text) = 0;
    // Answers the bytes read; a short read sets the end-of-file state.
    virtual std::uint32_t Read(void* buffer, std::uint32_t count) = 0;
    virtual String GetName() = 0;
    virtual String GetPathWithName() = 0;
    virtual SmartPointer<Directory> GetParentDirectory() = 0;
    virtual SmartPointer<Directory> GetDirectory() = 0;
    // True when removed or not there.
    virtual bool Remove() = 0;
    // 0 when it cannot be read.
    virtual std::uint32_t GetFileSize() = 0;
    // Local time as year, month, day, hour, minute, second, the last five two digits each.
    virtual String GetModificationDate() = 0;
    virtual bool Accessable(bool forWriting) = 0;
    virtual File& operator>>(String& text) = 0;

    static SmartPointer<File> NewInstance(const String& path);
};

class Directory_POSIX : public Directory {
public:
    Directory_POSIX(DirectoryType type, const String& path);
    // A found folder (type 3).
    explicit Directory_POSIX(const std::string& location);

    std::int32_t Create(const String& name) override;
    DirectoryIterator GetFirstDirectory(const String& pattern) override;
    FileIterator GetFirstFile(const String& pattern, const String& typeFilter) override;
    SmartPointer<Directory> GetParent() override;
    String GetName() override;
    String GetFullPath() override;
    Diagnostics::String GetValueString() const override;

    static String ConvSeperatorDependend(const String& path);
    static String ConvSeperatorIndependend(const String& path);

private:
    // The folder's path when it has one and it exists, else "Invalide directory!".
    String LocationText() const;

    std::string m_location;
    DirectoryType m_type;
};

class File_POSIX : public File {
public:
    explicit File_POSIX(const String& path);
    // A found file; its codes come from its extension.
    explicit File_POSIX(const std::string& location);
    // A found file, with the codes of a type filter.
    File_POSIX(const std::string& location, std::uint32_t type, std::uint32_t creator);
    ~File_POSIX() override;

    void Open(FileMode mode) override;
    void Close() override;
    File& operator<<(const String& text) override;
    String GetLine() override;
    bool EndOfFile() override { return m_endOfFile; }
    void Write(const void* bytes, std::uint32_t count) override;
    void Write(const String& text) override;
    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    String GetName() override;
    String GetPathWithName() override;
    SmartPointer<Directory> GetParentDirectory() override;
    SmartPointer<Directory> GetDirectory() override { return GetParentDirectory(); }
    bool Remove() override;
    std::uint32_t GetFileSize() override;
    String GetModificationDate() override;
    bool Accessable(bool forWriting) override;
    File& operator>>(String&) override { return *this; }

    // From the extension table (0 and 0 without an extension), unless given at construction.
    std::uint32_t GetType() const { return Codes().first; }
    std::uint32_t GetCreator() const { return Codes().second; }
    bool IsWritable() const { return m_writable; }

private:
    // Next byte of the file, or -1 at its end (which sets the end-of-file state).
    int NextByte();
    void CheckWritable() const;
    std::pair<std::uint32_t, std::uint32_t> Codes() const;

    std::string m_location;
    hl::UniqueFd m_stream;
    std::vector<char> m_buffer;
    std::size_t m_bufferPosition = 0;
    bool m_endOfFile = false;
    String m_path;
    bool m_writable = true;
    // Type and creator, worked out on first use.
    mutable std::optional<std::pair<std::uint32_t, std::uint32_t>> m_codes;
};

class FileTypeConverter {
public:
    // The four-character code of a text: first character in the most significant byte.
    static std::uint32_t FourCharCode(const String& text);
    static constexpr std::uint32_t kDefaultCreator = 0x4931544F; // 'I1TO'

    // The folder below which the configuration is looked for; call before the first use.
    static void SetConfigurationFolder(const String& absolutePath);
    static FileTypeConverter& Instance();
    static std::uint32_t GetMacType(const String& extension);
    static std::uint32_t GetMacCreator(const String& extension);

    // The built-in row and the configuration found below the folder (none for an empty path).
    explicit FileTypeConverter(const String& configurationFolder);
    std::uint32_t TypeOf(const String& extension) const;
    std::uint32_t CreatorOf(const String& extension) const;

private:
    void ReadConfiguration(File& file);

    Map<String, String> m_types;
    Map<String, String> m_creators;
};

} // namespace Utilities
