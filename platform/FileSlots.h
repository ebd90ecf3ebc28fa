#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DiskWaiter.h"
#include "platform/FileSystem.h"
#include "platform/Status.h"

namespace fettafile {

// The two slots: the file being read and the file being written, numbered as
// users of such tools know them.
enum class Slot { Read = 1, Write = 2 };
// The names the engine uses for them.
inline constexpr Slot kReadSlot = Slot::Read;
inline constexpr Slot kWriteSlot = Slot::Write;

// How Copy moves bytes between the two slots.
enum class CopyMethod {
    Auto,       // copy inside the system, falling back to ReadWrite where it is refused
    ReadWrite,  // plain reads and writes through a buffer
};

// How far the bytes written through the write slot may run ahead of the
// disk: every step of this many bytes has the system start writing it, and
// the program then waits for it behind the copy (DiskWaiter).
inline constexpr std::int64_t kFlushStep = std::int64_t{8} << 20;
// A file being written is flushed whole once this many of its bytes have
// reached the disk since its last flush: the disk's own cache then empties
// as the work goes, not all at the end.
inline constexpr std::int64_t kFlushEvery = std::int64_t{64} << 20;
// The most bytes written whose waiting may lag behind the copy; then the
// copy waits for the disk. Room for a flush of kFlushEvery to run while the
// copy goes on.
inline constexpr std::int64_t kDiskBehind = std::int64_t{128} << 20;

// Byte files in two slots (kReadSlot, kWriteSlot), over a FileSystem. Every
// way out of a procedure closes both.
//
// A file written through the write slot goes to the disk in steps while it
// is written, and each closed file is flushed, by a thread of its own that
// waits for the disk behind the copy (at most kDiskBehind behind). A failure
// there is told by the next step, SettleWritten or FlushWritten. At the end
// (FlushWritten) the program waits for all that, then flushes the files that
// could not be flushed on the way, and the folders that hold them (their
// names). A system without writeback steps (Windows) flushes a long file
// whole at each step.
class FileSlots {
public:
    explicit FileSlots(FileSystem& fs = SystemFileSystem());
    ~FileSlots();
    FileSlots(const FileSlots&) = delete;
    FileSlots& operator=(const FileSlots&) = delete;

    // Opens an existing file at position 0; nothing is created.
    Status OpenForReading(const std::string& path, Slot slot);
    // Opens at position 0, creating the file or emptying an existing one.
    Status OpenForWriting(const std::string& path, Slot slot);
    // Opens target for writing and closes it again, changing nothing: a file
    // the user may not write is not replaced either.
    Status ProbeWritable(const std::string& target);
    // Opens in slot, for writing, the file that is to replace target whole
    // (FileSystem::CreateReplacement). Target stays as it is until
    // PutInPlace; closing the slot before then takes the new file away.
    Status CreateReplacement(const std::string& target, Slot slot);
    // Puts the replacement in slot in target's place, with what target had
    // (FileSystem::PutInPlace), and frees the slot.
    Status PutInPlace(Slot slot, const std::string& target);
    Status Length(Slot slot, std::int64_t* length);
    // Reads up to n bytes from the current position; fewer only at the end.
    Status Read(Slot slot, std::size_t n, std::string* bytes);
    // The same into data, room for n bytes; *got tells how many were read.
    Status Read(Slot slot, char* data, std::size_t n, std::size_t* got);
    bool AtEnd(Slot slot);
    Status Write(Slot slot, std::string_view bytes);
    // Copies up to n bytes from the position of slot `from` to slot `to`,
    // advancing both; *copied tells how many (fewer only at the end of from).
    Status Copy(Slot from, Slot to, std::int64_t n, std::int64_t* copied);
    // Hints that the next n bytes of slot's file will be read soon.
    void WillRead(Slot slot, std::int64_t n);
    // Sets aside disk room for the next n bytes written to slot's file, where
    // the file system can; closing the slot gives back what was not used.
    void Reserve(Slot slot, std::int64_t n);
    // Forces the data and metadata written to slot's file to the disk. A file
    // that cannot be flushed (a pipe, a device) is no failure.
    Status Flush(Slot slot);
    // The failure of a file written and closed since the last FlushWritten,
    // found so far while it was flushed behind the copy; *failed names it.
    Status SettleWritten(std::string* failed);
    // Waits until every file written and closed since the last call is
    // flushed, then flushes the folders that hold them (their names); *failed
    // names what could not be flushed.
    Status FlushWritten(std::string* failed);
    // Describes the file open in a slot.
    Status Info(Slot slot, FileInfo* info);
    // Closes the slot; closing an unused slot does nothing.
    Status Close(Slot slot);
    // Closes both slots, ignoring errors, and forgets the files written and
    // not flushed: for ways out after a failure, and the end of a procedure.
    void CloseAll();
    bool IsOpen(Slot slot) const;

    void SetCopyMethod(CopyMethod method) { copyMethod_ = method; }
    FileSystem& Fs() { return fs_; }

private:
    struct OpenFile {
        FileHandle file = kNoFile;
        std::int64_t position = 0;
        bool reserved = false;
        bool replacement = false;  // made by CreateReplacement
        // Writing to the disk in steps, for a file opened for writing.
        std::string path;                // the path it was opened with (not a replacement's)
        std::int64_t started = 0;        // writeback started for the bytes before this
        std::int64_t unflushed = 0;      // bytes waited for since the file's last flush
        DiskWaiter::Ticket lastJob = 0;  // the last waiting for its bytes
        bool steps = true;               // false once the file refused a flush
        bool flushes = false;            // the file took a flush whole
    };
    // A file written and closed, not yet known to be flushed.
    struct Written {
        std::string path;
        bool flushed = false;  // or its flush handed to the waiter
    };
    OpenFile* Use(Slot slot);
    // A failure found behind the copy, if it is file's own (or names no
    // file); Ok for another file's.
    Status Own(const OpenFile& file, Status status, const std::string& failed) const;
    // After bytes reached out: a step once a step's worth is written.
    Status StepWriteback(OpenFile& out);
    // Waiting for the bytes of a closed file, by its name, then dropping its
    // pages from the cache.
    DiskWaiter::Job WaitByName(const std::string& path);
    // Flushing closed files by their names, one after the other.
    DiskWaiter::Job FlushByNames(std::vector<std::string> paths);
    Status FlushByName(const std::string& path);
    // Flushes a closed file by its name, or only waits for its bytes, then
    // drops its pages from the cache.
    Status ByName(const std::string& path, bool flush);
    // A file written and closed, for the waiter and for FlushWritten.
    void KeepWritten(const std::string& path, std::int64_t unsettled);
    // Closes the slot; a written file is kept to be flushed, or with keep
    // false forgotten.
    Status CloseSlot(Slot slot, bool keep);
    Status Open(const std::string& path, Slot slot, OpenMode mode);
    Status CopyReadWrite(OpenFile& in, OpenFile& out, std::int64_t n, std::int64_t* copied);
    // Writes all of bytes to out, advancing its position by what was written.
    Status WriteAll(OpenFile& out, std::string_view bytes);

    FileSystem& fs_;
    std::unique_ptr<char[]> copyBuffer_;
    OpenFile slots_[2];
    CopyMethod copyMethod_ = CopyMethod::Auto;
    std::vector<Written> written_;  // oldest first
    std::vector<std::string> folders_;
    std::size_t unflushedFrom_ = 0;     // the first of written_ no flush was handed for
    std::int64_t closedUnflushed_ = 0;  // the bytes of those files
    bool waitsForBytes_ = true;         // false once the system refused a writeback step
    // Last: its jobs use the members above.
    DiskWaiter waiter_{kDiskBehind};
};

}  // namespace fettafile
