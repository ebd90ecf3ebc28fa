#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "engine/Engine.h"
#include "engine/HashFile.h"
#include "engine/HashLanes.h"
#include "engine/Outcome.h"
#include "engine/PartFormat.h"
#include "engine/RoomCheck.h"

namespace fettafile {

namespace {

// The most bytes a join with a hash file reads, hashes and writes at a time,
// and how many such runs the hashing may trail the copy by.
constexpr std::size_t kHashedCopy = 1 << 20;
constexpr int kHashBuffers = 4;
// The most one copy without hashes moves before the join asks whether to
// stop.
constexpr std::int64_t kCopyStep = std::int64_t{1} << 20;

bool IsSameFile(const FileInfo& a, const FileInfo& b) {
    return a.id == b.id;
}

}  // namespace

class JoinPlan::Work {
public:
    Work(FileServices& disk, std::string filename) : disk_(disk), filename_(std::move(filename)) {}

    // The checks made before anything is written.
    Outcome Check();
    Outcome Run(ProgressSink& sink, StopToken& stop);

private:
    Outcome Steps();
    Outcome CheckBeforeWriting();
    Outcome OpenOutput();
    Outcome ReadHashes();
    // Copies part `index` to slot 2 after its checks; with write false,
    // makes the checks alone (reading it whole only to hash it).
    Outcome CopyPart(std::int16_t index, bool write = true);
    // Copies n bytes of slot 1 to slot 2 through memory, handing them to
    // the hashing (with write false, only reads and hands them over).
    Outcome CopyHashing(const std::string& part, std::int64_t n, std::int64_t* copied, bool write);
    // Compares the digests of the parts hashed so far with the hash file's
    // (with wait, of every part read so far); refuses the first that differs.
    Outcome CheckDigests(bool wait);
    // A copy that failed: a part read before it that the hashing has yet to
    // find damaged is the first failure, and is the one told.
    Outcome FirstFailure(Outcome failed);
    Outcome Finish();
    // After a failure: names what a fresh join has written, where it may.
    void KeepPartial();

    FileServices& disk_;
    ProgressSink* sink_ = nullptr;
    StopToken* stop_ = nullptr;
    std::string filename_;

    std::string stem_;
    std::int16_t count_ = 0;
    std::string output_;  // the joined path
    std::string target_;  // where it leads when it is a symbolic link
    FileInfo replaced_;   // the file the join replaces, when there is one
    bool replacing_ = false;
    bool inPlace_ = false;  // rewriting the old file itself
    bool fresh_ = false;    // no file of the joined name yet
    // What a failed fresh join has written is the split file's first bytes,
    // and gets the joined name, unless the last part's bytes are known wrong
    // or the failure came while naming it.
    bool keepPartial_ = true;
    FileInfo written_;               // the file the join writes
    std::uint64_t needed_ = 0;       // the joined file's expected length
    std::int64_t total_ = 0;         // the same, for the progress
    std::int64_t done_ = 0;          // bytes copied so far
    std::int64_t firstPayload_ = 0;  // part 000's bytes after its header

    // From the set's hash file, when there is one.
    std::string hashPath_;
    bool hashed_ = false;
    std::vector<std::string> digests_;  // by part index
    // The parts' digests, made while the copy goes on; the parts they are
    // of, in order, and how many of them have been compared.
    std::optional<HashLanes> lanes_;
    std::vector<std::int16_t> hashedParts_;
    std::size_t compared_ = 0;
};

Outcome JoinPlan::Work::Run(ProgressSink& sink, StopToken& stop) {
    sink_ = &sink;
    stop_ = &stop;
    Outcome outcome = Steps();
    // A stop leaves nothing.
    if (outcome.kind() == Outcome::Kind::Stopped)
        keepPartial_ = false;
    if (!outcome.IsDone() && fresh_ && keepPartial_ && disk_.files.IsOpen(kWriteSlot))
        KeepPartial();
    return outcome;
}

// A fresh join is written without a name: killed, it leaves nothing under
// the joined name. A failure it reports leaves, as always, what was joined
// before it, under the joined name if that is still free: a file that has
// come under it meanwhile belongs to someone else and keeps its bytes.
void JoinPlan::Work::KeepPartial() {
    FileInfo there;
    if (disk_.Describe(target_, &there, false).fault() != Fault::NotFound)
        return;  // closing the slot takes the new file away
    IgnoreStatus(disk_.files.PutInPlace(kWriteSlot, target_),
                 "a naming that fails takes the new file away and leaves the name free; the "
                 "failure that stopped the join is the one the user is told");
}

Outcome JoinPlan::Work::Check() {
    auto stem = Stem(filename_);
    if (!stem)
        return Outcome::Failed(Status::Error(err::InvalidCall));
    stem_ = *stem;

    const std::string first = AboutFile(filename_);
    FETTAFILE_TRY_ON(disk_.files.OpenForReading(filename_, kReadSlot), first);
    std::string head;
    FETTAFILE_TRY_ON(disk_.files.Read(kReadSlot, kHeaderLength, &head), first);
    PartHeader header = PartHeader::FromBytes(head);
    if (!header.HasMagic())
        return Outcome::Refused("Questo non è un file suddiviso!", MbStyle::Ok);
    std::int16_t index = 0;
    FETTAFILE_TRY_ON(header.Index(&index), first);
    FETTAFILE_TRY_ON(header.Count(&count_), first);
    if (index != 0)
        return Outcome::Refused("Questo non è il primo file della sequenza!", MbStyle::Ok);
    FETTAFILE_TRY_ON(disk_.files.Close(kReadSlot), first);

    JoinedPathResult joined = JoinedPath(stem_, header.TailBytes());
    if (!joined.refusal.empty())
        return Outcome::Refused(joined.refusal);
    output_ = joined.path;
    target_ = disk_.ResolveLinks(output_);

    FETTAFILE_STEP(ReadHashes());
    return CheckBeforeWriting();
}

Outcome JoinPlan::Work::Steps() {
    FETTAFILE_STEP(OpenOutput());
    sink_->Progress(0, total_);
    for (std::int16_t i = 0; i < count_; ++i)
        FETTAFILE_STEP(FirstFailure(CopyPart(i)));
    FETTAFILE_STEP(CheckDigests(true));
    if (!inPlace_)
        FETTAFILE_STOP_POINT(*stop_);
    return Finish();
}

// A hash file beside the parts has every part checked as it is copied; one
// that cannot be of this set stops the join before anything is written.
Outcome JoinPlan::Work::ReadHashes() {
    hashPath_ = HashFilePath(filename_);
    std::string text;
    FETTAFILE_STEP(ReadHashFile(disk_, hashPath_, &hashed_, &text));
    if (!hashed_)
        return Outcome::Done();
    HashList list = ParseHashFile(text, hashPath_);
    if (!list.refusal.empty())
        return Outcome::Refused(list.refusal);
    SetDigests set = DigestsOfSet(list, hashPath_, stem_, count_, output_);
    if (!set.refusal.empty())
        return Outcome::Refused(set.refusal);
    digests_ = std::move(set.parts);
    lanes_.emplace(1, kHashBuffers, kHashedCopy);
    return Outcome::Done();
}

Outcome JoinPlan::Work::CheckBeforeWriting() {
    // The tail of the first part could name one of the parts (three digits
    // below the count): the join would empty it before reading it. The first
    // part is the user's selected file, so it counts even when the count
    // reads 0.
    FileInfo outputInfo;
    const bool outputExists = disk_.Describe(output_, &outputInfo, true).ok();
    for (std::int16_t i = 0; i < std::max<std::int16_t>(count_, 1); ++i) {
        std::string part = PartPath(stem_, i);
        if (part == output_ || part == target_ ||
            (outputExists && disk_.IsFile(part, outputInfo))) {
            return Outcome::Refused("Il file ricomposto '" + output_ +
                                    "' verrebbe scritto sopra la parte '" + part +
                                    "', che deve ancora essere letta. Il file non è stato "
                                    "ricomposto.");
        }
    }

    FileInfo existing;
    Status described = disk_.Describe(target_, &existing, false);
    // Only a name that is free is joined as a new file.
    if (!described && described.fault() != Fault::NotFound &&
        described.fault() != Fault::PathNotFound) {
        return Outcome::Failed(std::move(described));
    }
    const bool exists = described.ok();
    replacing_ = exists && existing.IsRegular();
    fresh_ = !exists;
    if (replacing_)
        replaced_ = existing;
    // A file being replaced stays until the new one is complete, so the whole
    // new file needs room. A missing part counts for nothing here; the copy
    // stops at it and says so.
    std::uint64_t needed = 0;
    for (std::int16_t i = 0; i < count_; ++i) {
        FileInfo part;
        if (disk_.Describe(PartPath(stem_, i), &part, true).ok() && part.IsRegular() &&
            part.size > static_cast<std::int64_t>(kHeaderLength)) {
            needed += static_cast<std::uint64_t>(part.size) - kHeaderLength;
        }
    }
    total_ = static_cast<std::int64_t>(needed);
    // A device or the like takes what it takes; it needs no room on a disk.
    if (exists && !replacing_)
        return Outcome::Done();
    if (auto refusal = CheckFreeSpace(disk_, FolderOf(target_), needed, "il file ricomposto")) {
        return *refusal;
    }
    needed_ = needed;
    return Outcome::Done();
}

Outcome JoinPlan::Work::OpenOutput() {
    const std::string output = AboutFile(output_);
    sink_->Writing(output_, replacing_);
    if (replacing_) {
        FETTAFILE_TRY_ON(disk_.files.ProbeWritable(target_), output);
        Status created = disk_.files.CreateReplacement(target_, kWriteSlot);
        if (created.fault() == Fault::Denied) {
            // The user may write the file but not its folder, so no new file
            // can take its place: it is rewritten in place, once every part
            // has passed every check, so that only an input/output error can
            // still stop the join half-way.
            for (std::int16_t i = 0; i < count_; ++i)
                FETTAFILE_STEP(FirstFailure(CopyPart(i, false)));
            FETTAFILE_STEP(CheckDigests(true));
            FETTAFILE_TRY_ON(disk_.files.OpenForWriting(target_, kWriteSlot), output);
            inPlace_ = true;
        } else {
            FETTAFILE_TRY_ON(created, output);
        }
    } else if (fresh_) {
        FETTAFILE_TRY_ON(disk_.files.CreateReplacement(target_, kWriteSlot), output);
    } else {
        FETTAFILE_TRY_ON(disk_.files.OpenForWriting(output_, kWriteSlot), output);
    }
    // Taking the room at once spares the file system finding it block by
    // block as the copies arrive; what a failed join leaves unwritten is
    // given back when the file is closed.
    disk_.files.Reserve(kWriteSlot, static_cast<std::int64_t>(needed_));
    FETTAFILE_TRY_ON(disk_.files.Info(kWriteSlot, &written_), output);
    return Outcome::Done();
}

Outcome JoinPlan::Work::CopyPart(std::int16_t index, bool write) {
    const std::string part = PartPath(stem_, index);
    if (write) {
        sink_->SetCaption("Assembla file : " + part);
        sink_->Refresh();
    }
    const std::string about = AboutFile(part);
    FETTAFILE_TRY_ON(disk_.files.OpenForReading(part, kReadSlot), about);
    // A part that is the joined file itself, through a link or a second name
    // (made after the checks, or leading to a file that did not exist then),
    // would be read while it is written: without end, for a new file.
    FileInfo opened;
    FETTAFILE_TRY_ON(disk_.files.Info(kReadSlot, &opened), about);
    if ((write && IsSameFile(opened, written_)) || (replacing_ && IsSameFile(opened, replaced_))) {
        return Outcome::Refused("La parte '" + part + "' è lo stesso file del file ricomposto '" +
                                output_ +
                                "' (un collegamento o un secondo nome): la ricomposizione "
                                "leggerebbe ciò che sta scrivendo. Rimuovi il collegamento e "
                                "riprova.");
    }
    // The whole part is read now, in order: let the system read ahead in
    // large requests rather than guess from a 16-byte read.
    const std::int64_t partLength = opened.size;
    disk_.files.WillRead(kReadSlot, partLength);
    std::string head;
    FETTAFILE_TRY_ON(disk_.files.Read(kReadSlot, kHeaderLength, &head), about);
    PartHeader header = PartHeader::FromBytes(head);
    if (!header.HasMagic())
        return Outcome::Refused("Questo non è un file suddiviso! " + part, MbStyle::Ok);
    std::int16_t read = 0;
    FETTAFILE_TRY_ON(header.Index(&read), about);
    if (read != index)
        return Outcome::Refused("Il file '" + part + "' è fuori dalla sequenza!", MbStyle::Ok);
    // The length the splitter gives each part is checked before a byte of
    // it is copied: a part cut short or grown on its way stops the join here.
    if (index == 0 && partLength >= static_cast<std::int64_t>(kHeaderLength))
        firstPayload_ = partLength - static_cast<std::int64_t>(kHeaderLength);
    if (auto problem = PartLengthProblem(index, count_, partLength, firstPayload_)) {
        return Outcome::Refused("Il file '" + part + "' non ha la lunghezza giusta! " + *problem,
                                MbStyle::Ok);
    }
    const std::int64_t payload = partLength - static_cast<std::int64_t>(kHeaderLength);
    std::int64_t copied = 0;
    if (!write && !hashed_) {
        FETTAFILE_TRY_ON(disk_.files.Close(kReadSlot), about);
        return Outcome::Done();
    }
    if (hashed_) {
        lanes_->Add(0, head);
        FETTAFILE_STEP(CopyHashing(part, payload, &copied, write));
    } else {
        while (copied < payload) {
            if (!inPlace_)
                FETTAFILE_STOP_POINT(*stop_);
            std::int64_t more = 0;
            const std::int64_t step = std::min<std::int64_t>(payload - copied, kCopyStep);
            FETTAFILE_TRY_ON(disk_.files.Copy(kReadSlot, kWriteSlot, step, &more),
                             AboutCopy(part, output_));
            copied += more;
            done_ += more;
            sink_->Progress(done_, total_);
            if (more == 0)
                break;
        }
    }
    std::int64_t now = 0;
    FETTAFILE_TRY_ON(disk_.files.Length(kReadSlot, &now), about);
    if (copied != payload || now != partLength) {
        keepPartial_ = false;
        return Outcome::Refused("Il file '" + part +
                                "' è cambiato mentre veniva letto. Riprova la ricomposizione "
                                "quando le parti non vengono più modificate.");
    }
    if (hashed_) {
        lanes_->Cut(0);
        hashedParts_.push_back(index);
        FETTAFILE_STEP(CheckDigests(false));
    }
    FETTAFILE_TRY_ON(disk_.files.Close(kReadSlot), about);
    return Outcome::Done();
}

Outcome JoinPlan::Work::CopyHashing(const std::string& part, std::int64_t n, std::int64_t* copied,
                                    bool write) {
    while (*copied < n) {
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(n - *copied, kHashedCopy));
        char* buffer = lanes_->Take();
        std::size_t got = 0;
        Status read = disk_.files.Read(kReadSlot, buffer, want, &got);
        Status written;
        if (read && got > 0) {
            // The hashing and the write only read the buffer.
            lanes_->Hand(buffer, got, HashLanes::Lane(0));
            if (write)
                written = disk_.files.Write(kWriteSlot, std::string_view(buffer, got));
        }
        lanes_->Drop(buffer);
        FETTAFILE_TRY_ON(std::move(read), AboutFile(part));
        FETTAFILE_TRY_ON(std::move(written), AboutFile(output_));
        if (got == 0)
            break;
        *copied += static_cast<std::int64_t>(got);
        if (write) {
            done_ += static_cast<std::int64_t>(got);
            sink_->Progress(done_, total_);
        }
        // Checks alone, and the copies of a join that writes into a file
        // it may not take the place of, stop only before that file's first
        // byte is rewritten: past it, a stop would leave the file neither
        // old nor new.
        if (!inPlace_ && stop_->StopRequested())
            return Outcome::Stopped();
    }
    return Outcome::Done();
}

Outcome JoinPlan::Work::CheckDigests(bool wait) {
    if (!hashed_)
        return Outcome::Done();
    // Only the digests made since the last comparison; a damaged part stays
    // the first one told, however often it is asked.
    for (const std::string& made : lanes_->Digests(0, wait, compared_)) {
        const std::int16_t index = hashedParts_[compared_];
        if (made != digests_[static_cast<std::size_t>(index)]) {
            keepPartial_ = false;
            return Outcome::Refused(DamagedPartText(PartPath(stem_, index), hashPath_),
                                    MbStyle::Ok);
        }
        ++compared_;
    }
    return Outcome::Done();
}

Outcome JoinPlan::Work::FirstFailure(Outcome failed) {
    if (failed.IsDone() || failed.kind() == Outcome::Kind::Stopped)
        return failed;
    if (Outcome damaged = CheckDigests(true); !damaged.IsDone())
        return damaged;
    return failed;
}

Outcome JoinPlan::Work::Finish() {
    keepPartial_ = false;
    const std::string output = AboutFile(output_);
    if (fresh_ || (replacing_ && !inPlace_)) {
        // On the disk before it is named; a stop asked for during the flush
        // still takes the file away.
        FETTAFILE_TRY_ON(disk_.files.Flush(kWriteSlot), output);
        FETTAFILE_STOP_POINT(*stop_);
    }
    if (fresh_) {
        FETTAFILE_TRY_ON(disk_.files.PutInPlace(kWriteSlot, target_), output);
    } else if (replacing_ && !inPlace_) {
        FETTAFILE_TRY_ON(disk_.files.PutInPlace(kWriteSlot, target_), output);
    } else {
        // Rewritten in place, or a device or the like: flushed once closed,
        // as far as it can be.
        FETTAFILE_TRY_ON(disk_.files.Close(kWriteSlot), output);
        std::string failed;
        FETTAFILE_TRY_ON(disk_.files.FlushWritten(&failed), output);
    }
    sink_->SetCaption("Terminato");
    return Outcome::Done();
}

JoinPlan::JoinPlan(std::unique_ptr<Work> work) : work_(std::move(work)) {}
JoinPlan::JoinPlan(JoinPlan&&) noexcept = default;
JoinPlan& JoinPlan::operator=(JoinPlan&&) noexcept = default;
JoinPlan::~JoinPlan() = default;

Outcome JoinPlan::Run(ProgressSink& sink, StopToken& stop) {
    return work_->Run(sink, stop);
}

Checked<JoinPlan> CheckJoin(FileServices& disk, const std::string& Filename) {
    auto work = std::make_unique<JoinPlan::Work>(disk, Filename);
    if (Outcome refused = work->Check(); !refused.IsDone())
        return {std::nullopt, std::move(refused)};
    return {JoinPlan(std::move(work))};
}

Outcome Join(FileServices& disk, ProgressSink& sink, StopToken& stop,
             const std::string& Filename) noexcept {
    Outcome outcome = Outcome::Done();
    try {
        Checked<JoinPlan> checked = CheckJoin(disk, Filename);
        outcome = checked.plan ? checked.plan->Run(sink, stop) : std::move(checked.refusal);
    } catch (...) {
        outcome = Outcome::Failed(CaughtStatus());
    }
    disk.files.CloseAll();
    return outcome;
}

}  // namespace fettafile
