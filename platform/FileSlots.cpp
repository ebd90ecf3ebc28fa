#include "platform/FileSlots.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/Paths.h"

namespace fettafile {

namespace {

// Reads and writes where the system has no copy of its own: large enough
// that the calls cost nothing beside the bytes.
constexpr std::size_t kCopyBuffer = 256 * 1024;
// Copies inside the system go a flush step at a time, so that the steps
// follow the bytes.
constexpr std::int64_t kCopyRangeStep = kFlushStep;

// A flush the file cannot take (a pipe, a device) is no failure: there is
// nothing the program could do to make its bytes last.
Status UnlessRefused(Status status) {
    return status.fault() == Fault::NotSupported ? Status::Ok() : status;
}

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
    if (mode != OpenMode::Read)
        s->path = path;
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
    // Nothing behind the copy may use the file once it has its name.
    std::string failed;
    Status waited = Own(*s, waiter_.WaitFor(s->lastJob, &failed), failed);
    if (!waited)
        return waited;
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
    bytes->resize(n);
    std::size_t got = 0;
    Status status = Read(slot, bytes->data(), n, &got);
    bytes->resize(got);
    return status;
}

Status FileSlots::Read(Slot slot, char* data, std::size_t n, std::size_t* got) {
    *got = 0;
    OpenFile* s = Use(slot);
    if (!s || s->file == kNoFile)
        return Status::Error(err::BadFileName);
    Status status;
    while (*got < n) {
        std::size_t more = 0;
        status = fs_.Read(s->file, data + *got, n - *got, &more);
        if (!status || more == 0)
            break;
        *got += more;
    }
    s->position += static_cast<std::int64_t>(*got);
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
    return status ? StepWriteback(out) : status;
}

Status FileSlots::StepWriteback(OpenFile& out) {
    if (!out.steps || out.position - out.started < kFlushStep)
        return Status::Ok();
    const std::int64_t from = out.started;
    const std::int64_t length = out.position - out.started;
    Status status = fs_.StartWriteback(out.file, from, length);
    // No steps on this system: the file is flushed whole instead, which
    // writes what the steps would have, and waits for it. The first time
    // here, to learn whether the file takes a flush at all.
    const bool whole = status.fault() == Fault::NotSupported;
    if (!status && !whole)
        return status;
    if (whole && !out.flushes) {
        status = fs_.Flush(out.file);
        if (status.fault() == Fault::NotSupported) {
            out.steps = false;
            return Status::Ok();
        }
        if (status) {
            out.started = out.position;
            out.flushes = true;
        }
        return status;
    }
    out.started = out.position;
    out.unflushed += length;
    const bool flush = out.unflushed >= kFlushEvery;
    if (flush)
        out.unflushed = 0;
    // A system that can only flush the file whole does so as often as the
    // others flush, not at every step.
    if (whole && !flush)
        return Status::Ok();
    // The bytes reach the disk behind the copy; once they are there, the
    // cache need not keep them. Now and then the file is flushed, so that
    // what the disk keeps in its own cache goes on too, not all at the end.
    const FileHandle file = out.file;
    auto job = [this, file, path = out.path, from, length, whole, flush](std::string* failed) {
        *failed = path;
        Status done =
            whole ? Status::FromFault(Fault::NotSupported) : fs_.WaitWriteback(file, from, length);
        if (done.fault() == Fault::NotSupported || (done && flush))
            done = UnlessRefused(fs_.Flush(file));
        if (done)
            fs_.WontNeed(file, from, length);
        return done;
    };
    std::string failed;
    return Own(out, waiter_.Hand(length, std::move(job), &out.lastJob, &failed), failed);
}

Status FileSlots::Own(const OpenFile& file, Status status, const std::string& failed) const {
    // Another file's failure is told by SettleWritten or FlushWritten, with
    // its name.
    return status || failed.empty() || failed == file.path ? status : Status::Ok();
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
        Status stepped;
        while (remaining > 0 && stepped) {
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
            stepped = StepWriteback(*out);
        }
        // The copy inside the system moves its own offset, not the file's.
        if (*copied > 0) {
            if (Status status = fs_.Seek(in->file, in->position); !status)
                return status;
        }
        if (!stepped)
            return stepped;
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
    std::string failed;
    if (Status status = Own(*s, waiter_.WaitFor(s->lastJob, &failed), failed); !status)
        return status;
    Status status = UnlessRefused(fs_.Flush(s->file));
    if (status) {
        s->started = s->position;
        s->unflushed = 0;
    }
    return status;
}

DiskWaiter::Job FileSlots::WaitByName(const std::string& path) {
    return [this, path](std::string* failed) {
        *failed = path;
        return ByName(path, false);
    };
}

DiskWaiter::Job FileSlots::FlushByNames(std::vector<std::string> paths) {
    return [this, paths = std::move(paths)](std::string* failed) {
        for (const std::string& path : paths) {
            *failed = path;
            if (Status status = FlushByName(path); !status)
                return status;
        }
        return Status::Ok();
    };
}

Status FileSlots::FlushByName(const std::string& path) {
    return ByName(path, true);
}

Status FileSlots::ByName(const std::string& path, bool flush) {
    FileHandle file = kNoFile;
    if (Status status = fs_.Open(path, OpenMode::Settle, &file); !status)
        return status;
    Status status = UnlessRefused(flush ? fs_.Flush(file) : fs_.WaitWriteback(file, 0, 0));
    if (status)
        fs_.WontNeed(file, 0, 0);
    Status closed = fs_.Close(file);
    return status ? closed : status;
}

Status FileSlots::SettleWritten(std::string* failed) {
    return waiter_.Failure(failed);
}

Status FileSlots::FlushWritten(std::string* failed) {
    if (Status status = waiter_.Drain(failed); !status)
        return status;
    for (std::size_t i = 0; i < written_.size(); ++i) {
        if (written_[i].flushed)
            continue;
        if (Status status = FlushByName(written_[i].path); !status) {
            *failed = written_[i].path;
            written_.erase(written_.begin(), written_.begin() + static_cast<std::ptrdiff_t>(i));
            unflushedFrom_ = 0;
            return status;
        }
    }
    written_.clear();
    unflushedFrom_ = 0;
    closedUnflushed_ = 0;
    for (const std::string& folder : folders_) {
        if (Status status = fs_.FlushFolder(folder); !status) {
            *failed = folder;
            return status;
        }
    }
    folders_.clear();
    return Status::Ok();
}

Status FileSlots::Close(Slot slot) {
    return CloseSlot(slot, true);
}

Status FileSlots::CloseSlot(Slot slot, bool keep) {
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
    // The waiting behind the copy is done with the file before it closes.
    Status waited;
    if (closing.lastJob != 0) {
        std::string failed;
        waited = Own(closing, waiter_.WaitFor(closing.lastJob, &failed), failed);
    }
    // A replacement closed before it was put in place is given up.
    if (closing.replacement) {
        fs_.DiscardReplacement(closing.file);
        return Status::Ok();
    }
    if (closing.path.empty())
        return fs_.Close(closing.file);
    // A file written: its last bytes start for the disk; they are waited for
    // behind the copy, and the file is flushed with others once a few have
    // been written (FlushWritten flushes the last ones).
    Status started;
    if (closing.steps && closing.position > closing.started) {
        started =
            fs_.StartWriteback(closing.file, closing.started, closing.position - closing.started);
        if (started.fault() == Fault::NotSupported)
            waitsForBytes_ = false;
        started = UnlessRefused(started);
    }
    Status closed = fs_.Close(closing.file);
    if (closing.steps && keep)
        KeepWritten(closing.path, closing.position - closing.started);
    if (!started)
        return started;
    return waited ? closed : waited;
}

void FileSlots::KeepWritten(const std::string& path, std::int64_t unsettled) {
    DiskWaiter::Ticket ticket = 0;
    std::string ignored;
    // A failure of the files before is told by SettleWritten or FlushWritten.
    // Where the system cannot wait for bytes alone, the file is flushed
    // instead, and flushed it is.
    written_.push_back({path, !waitsForBytes_});
    IgnoreStatus(waiter_.Hand(unsettled, waitsForBytes_ ? WaitByName(path) : FlushByNames({path}),
                              &ticket, &ignored),
                 "told by SettleWritten or FlushWritten");
    std::string folder = FolderOf(path);
    if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end())
        folders_.push_back(std::move(folder));
    // Flushing the files of a stretch one after the other costs one commit
    // of the file system's journal for them all, and empties the disk's own
    // cache as the work goes.
    closedUnflushed_ += unsettled;
    if (closedUnflushed_ < kFlushEvery)
        return;
    std::vector<std::string> paths;
    for (std::size_t i = unflushedFrom_; i < written_.size(); ++i) {
        if (!written_[i].flushed)
            paths.push_back(written_[i].path);
        written_[i].flushed = true;
    }
    unflushedFrom_ = written_.size();
    closedUnflushed_ = 0;
    IgnoreStatus(waiter_.Hand(0, FlushByNames(std::move(paths)), &ticket, &ignored),
                 "told by SettleWritten or FlushWritten");
}

void FileSlots::CloseAll() {
    // What is still to be waited for belongs to the work given up.
    waiter_.Cancel();
    IgnoreStatus(CloseSlot(kWriteSlot, false), "a way out after a failure, which is what is told");
    IgnoreStatus(CloseSlot(kReadSlot, false), "a way out after a failure, which is what is told");
    fs_.FinishCopies();
    written_.clear();
    folders_.clear();
    unflushedFrom_ = 0;
    closedUnflushed_ = 0;
}

}  // namespace fettafile
