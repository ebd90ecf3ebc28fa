#include "platform/FileSlots.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace fettafile {

namespace {

// Reads and writes where the system has no copy of its own: large enough
// that the calls cost nothing beside the bytes.
constexpr std::size_t kCopyBuffer = 256 * 1024;
constexpr std::int64_t kCopyRangeStep = std::int64_t{1} << 30;

}  // namespace

FileSlots::FileSlots(FileSystem& fs) : fs_(fs) {}

FileSlots::~FileSlots() {
    CloseAll();
}

FileSlots::OpenFile* FileSlots::Use(Slot slot) {
    if (slot != kReadSlot && slot != kWriteSlot)
        return nullptr;
    return &slots_[static_cast<int>(slot) - 1];
}

bool FileSlots::IsOpen(Slot slot) const {
    return (slot == kReadSlot || slot == kWriteSlot) &&
           slots_[static_cast<int>(slot) - 1].file != kNoFile;
}

Status FileSlots::Open(const std::string& path, Slot slot, OpenMode mode) {
    OpenFile* s = Use(slot);
    if (!s)
        return Status::Error(err::BadFileName);
    if (s->file != kNoFile)
        return Status::Error(err::FileAlreadyOpen);
    if (path.empty())
        return Status::Error(err::BadFileName);
    // The system would take the path only up to a NUL: another file.
    if (path.find('\0') != std::string::npos)
        return Status::Error(err::FileNotFound);
    // FileSystem::Open never waits on a named pipe; what it opens is looked
    // at below: folders, named pipes and sockets are not byte files.
    FileHandle file = kNoFile;
    if (Status status = fs_.Open(path, mode, &file); !status)
        return status;
    FileInfo info;
    Status status = fs_.FileShape(file, &info);
    if (!status || info.IsDirectory() || info.kind == FileKind::Other) {
        IgnoreStatus(fs_.Close(file), "only read from; the refusal is what is told");
        return status ? Status::Error(err::PathFileAccess) : status;
    }
    *s = OpenFile{};
    s->file = file;
    return Status::Ok();
}

Status FileSlots::OpenForReading(const std::string& path, Slot slot) {
    return Open(path, slot, OpenMode::Read);
}

Status FileSlots::OpenForWriting(const std::string& path, Slot slot) {
    return Open(path, slot, OpenMode::Write);
}

Status FileSlots::ProbeWritable(const std::string& target) {
    FileHandle probe = kNoFile;
    if (Status status = fs_.Open(target, OpenMode::WriteExisting, &probe); !status)
        return status;
    return fs_.Close(probe);
}

Status FileSlots::CreateReplacement(const std::string& target, Slot slot) {
    OpenFile* s = Use(slot);
    if (!s)
        return Status::Error(err::BadFileName);
    if (s->file != kNoFile)
        return Status::Error(err::FileAlreadyOpen);
    // The system would take the path only up to a NUL: another file.
    if (target.find('\0') != std::string::npos)
        return Status::Error(err::FileNotFound);
    FileHandle file = kNoFile;
    if (Status status = fs_.CreateReplacement(target, &file); !status)
        return status;
    *s = OpenFile{};
    s->file = file;
    s->replacement = true;
    return Status::Ok();
}

Status FileSlots::PutInPlace(Slot slot, const std::string& target) {
    OpenFile* s = Use(slot);
    if (!s || s->file == kNoFile || !s->replacement)
        return Status::Error(err::BadFileName);
    // Giving back the room set aside cuts the file to its length, and cutting
    // a file takes its set-user-ID and set-group-ID bits away: first.
    if (s->reserved)
        fs_.ReleaseReserve(s->file);
    const FileHandle file = s->file;
    *s = OpenFile{};
    return fs_.PutInPlace(file, target);
}

Status FileSlots::Length(Slot slot, std::int64_t* length) {
    OpenFile* s = Use(slot);
    if (!s || s->file == kNoFile)
        return Status::Error(err::BadFileName);
    FileInfo info;
    Status status = fs_.FileShape(s->file, &info);
    if (status)
        *length = info.size;
    return status;
}

Status FileSlots::Info(Slot slot, FileInfo* info) {
    OpenFile* s = Use(slot);
    if (!s || s->file == kNoFile)
        return Status::Error(err::BadFileName);
    return fs_.FileStat(s->file, info);
}

Status FileSlots::Read(Slot slot, std::size_t n, std::string* bytes) {
    bytes->clear();
    OpenFile* s = Use(slot);
    if (!s || s->file == kNoFile)
        return Status::Error(err::BadFileName);
    bytes->resize(n);
    std::size_t got = 0;
    Status status;
    while (got < n) {
        std::size_t more = 0;
        status = fs_.Read(s->file, bytes->data() + got, n - got, &more);
        if (!status || more == 0)
            break;
        got += more;
    }
    bytes->resize(got);
    s->position += static_cast<std::int64_t>(got);
    return status;
}

bool FileSlots::AtEnd(Slot slot) {
    OpenFile* s = Use(slot);
    if (!s || s->file == kNoFile)
        return true;
    FileInfo info;
    if (!fs_.FileShape(s->file, &info))
        return true;
    return s->position >= info.size;
}

Status FileSlots::WriteAll(OpenFile& out, std::string_view bytes) {
    std::size_t done = 0;
    Status status;
    while (done < bytes.size()) {
        std::size_t written = 0;
        status = fs_.Write(out.file, bytes.data() + done, bytes.size() - done, &written);
        // A write that takes nothing has found no room.
        if (status && written == 0)
            status = Status::FromFault(Fault::DiskFull);
        if (!status)
            break;
        done += written;
    }
    out.position += static_cast<std::int64_t>(done);
    return status;
}

Status FileSlots::Write(Slot slot, std::string_view bytes) {
    OpenFile* s = Use(slot);
    if (!s || s->file == kNoFile)
        return Status::Error(err::BadFileName);
    return WriteAll(*s, bytes);
}

Status FileSlots::Copy(Slot from, Slot to, std::int64_t n, std::int64_t* copied) {
    *copied = 0;
    OpenFile* in = Use(from);
    OpenFile* out = Use(to);
    if (!in || !out || in->file == kNoFile || out->file == kNoFile || in == out) {
        return Status::Error(err::BadFileName);
    }
    std::int64_t remaining = n;
    if (copyMethod_ == CopyMethod::Auto) {
        while (remaining > 0) {
            std::size_t moved = 0;
            Status status = fs_.CopyRange(
                in->file, &in->position, out->file,
                static_cast<std::size_t>(std::min(remaining, kCopyRangeStep)), &moved);
            if (!status && status.fault() != Fault::NotSupported)
                return status;
            // A refusal, or no bytes (the end of the file, or a file the
            // system cannot copy from): read and write the rest instead.
            if (!status || moved == 0)
                break;
            remaining -= static_cast<std::int64_t>(moved);
            *copied += static_cast<std::int64_t>(moved);
            out->position += static_cast<std::int64_t>(moved);
        }
        // The copy inside the system moves its own offset, not the file's.
        if (*copied > 0) {
            if (Status status = fs_.Seek(in->file, in->position); !status)
                return status;
        }
    }
    if (remaining > 0) {
        std::int64_t more = 0;
        Status status = CopyReadWrite(*in, *out, remaining, &more);
        *copied += more;
        return status;
    }
    return Status::Ok();
}

Status FileSlots::CopyReadWrite(OpenFile& in, OpenFile& out, std::int64_t n, std::int64_t* copied) {
    // One buffer for the slots' life, not filled before use: a copy runs
    // once for each stretch of a split, thousands of times.
    if (!copyBuffer_)
        copyBuffer_ = std::make_unique_for_overwrite<char[]>(kCopyBuffer);
    char* buffer = copyBuffer_.get();
    while (n > 0) {
        std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(n, kCopyBuffer));
        std::size_t got = 0;
        if (Status status = fs_.Read(in.file, buffer, want, &got); !status)
            return status;
        if (got == 0)
            break;
        in.position += static_cast<std::int64_t>(got);
        const std::int64_t before = out.position;
        Status status = WriteAll(out, std::string_view(buffer, got));
        *copied += out.position - before;
        if (!status)
            return status;
        n -= static_cast<std::int64_t>(got);
    }
    return Status::Ok();
}

void FileSlots::WillRead(Slot slot, std::int64_t n) {
    OpenFile* s = Use(slot);
    if (s && s->file != kNoFile && n > 0)
        fs_.WillRead(s->file, s->position, n);
}

void FileSlots::Reserve(Slot slot, std::int64_t n) {
    OpenFile* s = Use(slot);
    if (s && s->file != kNoFile && n > 0 && fs_.Reserve(s->file, s->position, n))
        s->reserved = true;
}

Status FileSlots::Flush(Slot slot) {
    OpenFile* s = Use(slot);
    if (!s || s->file == kNoFile)
        return Status::Error(err::BadFileName);
    // What reaches the disk is then the file as it will stay.
    if (s->reserved) {
        fs_.ReleaseReserve(s->file);
        s->reserved = false;
    }
    return fs_.Flush(s->file);
}

Status FileSlots::Close(Slot slot) {
    OpenFile* s = Use(slot);
    if (!s)
        return Status::Error(err::BadFileName);
    if (s->file == kNoFile)
        return Status::Ok();
    // Room set aside and not written would stay taken, out of sight; giving
    // it back changes no byte of the file, so a failure here is only lost room.
    if (s->reserved)
        fs_.ReleaseReserve(s->file);
    const OpenFile closing = std::exchange(*s, OpenFile{});
    // A replacement closed before it was put in place is given up.
    if (closing.replacement) {
        fs_.DiscardReplacement(closing.file);
        return Status::Ok();
    }
    return fs_.Close(closing.file);
}

void FileSlots::CloseAll() {
    IgnoreStatus(Close(kWriteSlot), "a way out after a failure, which is what is told");
    IgnoreStatus(Close(kReadSlot), "a way out after a failure, which is what is told");
    fs_.FinishCopies();
}

}  // namespace fettafile
