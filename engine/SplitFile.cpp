#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/HashFile.h"
#include "engine/HashLanes.h"
#include "engine/Outcome.h"
#include "engine/PartFormat.h"
#include "engine/RoomCheck.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace fettafile {

namespace {

constexpr std::int64_t kHeaderBytes = static_cast<std::int64_t>(kHeaderLength);
// The most bytes one copy moves. The captions of a run's chunks are handed
// over when it ends, so this keeps them with the bytes: a few milliseconds
// of copying even from a slow disk, well under the caption interval, while
// the copies stay long enough to cost nothing in speed. Nothing of this size
// is held in memory: the copy runs in the kernel or through the platform's
// own buffer.
constexpr std::int64_t kRunLimit = std::int64_t{1} << 20;
// Below this part size a chunk could need two cuts, which the rule below
// does not make.
constexpr std::int64_t kSmallestPartKb = kChunk / 1024;
// With hashes: one lane hashes each part, header included, the other the
// whole file; the copy runs ahead of them by at most the ring's buffers.
constexpr int kPartLane = 0;
constexpr int kWholeLane = 1;
constexpr int kHashBuffers = 4;

// The rule that decides where the parts are cut and what the captions say.
// It reads the file in chunks of 10240 bytes and keeps `written`, the header
// plus the bytes counted for the current part; when a chunk takes it past
// the part size, the chunk is cut and the next part starts. It depends only
// on the file's length, so the split can follow it without holding the
// chunks: it moves the bytes in long runs and hands over each caption.
class ChunkCutter {
public:
    ChunkCutter(std::int64_t length, std::int64_t partBytes)
        : length_(length), partBytes_(partBytes) {}

    struct Step {
        std::int64_t length = 0;  // bytes of the chunk
        std::int64_t first = 0;   // of them, those that go to the part being written
        bool cut = false;         // the rest starts the next part
    };

    bool Done() const { return offset_ >= length_; }
    // Where the next chunk starts in the file.
    std::int64_t Offset() const { return offset_; }
    // The index of the part being written.
    std::int64_t Index() const { return index_; }
    // The caption shown before the next chunk is read.
    std::string Caption() const {
        return "Splitta file : " + std::to_string(index_) + " (" + std::to_string(written_ / 1024) +
               " Kb)";
    }

    Step Next() {
        Step step;
        step.length = std::min(kChunk, length_ - offset_);
        offset_ += step.length;
        written_ += step.length;
        if (written_ <= partBytes_) {
            step.first = step.length;
            return step;
        }
        std::int64_t k = kHeaderBytes + step.length + partBytes_ - written_;
        step.first = std::min(k, step.length);
        step.cut = true;
        ++index_;
        written_ = kHeaderBytes + step.length - k;
        return step;
    }

private:
    std::int64_t length_;
    std::int64_t partBytes_;
    std::int64_t offset_ = 0;
    std::int64_t index_ = 0;
    std::int64_t written_ = kHeaderBytes;
};

// How many part files the rule opens: the count, or one more when the last
// part ends 0 to 15 bytes short of the part size (a header-only part past
// the count).
std::int64_t PartsOpened(std::int64_t length, std::int64_t partBytes) {
    ChunkCutter cutter(length, partBytes);
    while (!cutter.Done())
        cutter.Next();
    return cutter.Index() + 1;
}

}  // namespace

class SplitPlan::Work {
public:
    Work(FileServices& disk, std::string filename, std::int64_t filesize, bool hashes)
        : disk_(disk), filename_(std::move(filename)), filesize_(filesize), hashes_(hashes) {}

    // The checks made before any part is written; the file is left open to
    // be read.
    Outcome Check();
    Outcome Run(ProgressSink& sink, StopToken& stop);

private:
    // The checks made before any part is written, in this order.
    Outcome CheckBeforeWriting();
    Outcome CheckCount();
    // Looks once at what lies under every part path, for the checks after it.
    void SurveyParts();
    Outcome CheckPartsAreNotTheFile();
    Outcome CheckPartsAreDistinct();
    Outcome CheckTail();
    Outcome CheckRoom();
    Outcome Cut();
    Status StartPart(std::int64_t index);
    // Copies the pending bytes of the file to the part being written; when
    // that fails, shows the captions up to the chunk of the failing byte.
    Outcome CopyPending();
    // The same through memory, each byte hashed for its part and for the
    // whole file on its way.
    Status CopyHashing(std::int64_t n, std::int64_t* copied);
    // Ends the part being written: its digest joins the list.
    void EndPartHash();
    Status WriteHashFile();
    // An earlier split's hash file does not describe the parts written now.
    Outcome RemoveOldHashFile();
    // Ends the part being written; the parts closed a while ago reach the
    // disk meanwhile.
    Outcome EndPart();
    // Shows the captions of the chunks that start before `offset`.
    void ShowCaptionsBefore(std::int64_t offset);
    Outcome Changed(const std::string& how) const;
    static Outcome NameTooShort();
    // Asked to stop: takes away every part this run opened, and the set's
    // hash file, which no longer describes them.
    Outcome Stop();

    FileServices& disk_;
    ProgressSink* sink_ = nullptr;
    StopToken* stop_ = nullptr;
    std::string filename_;
    std::int64_t filesize_;
    bool hashes_;

    std::int64_t partBytes_ = 0;
    std::int64_t length_ = 0;
    std::int64_t count_ = 0;
    std::int64_t partsOpened_ = 0;
    FileInfo source_;
    // What each part path leads to, links followed, when something is there.
    std::vector<std::optional<FileInfo>> existing_;
    std::string stem_;
    std::string tailBytes_;

    std::optional<ChunkCutter> shown_;  // at the first chunk without caption
    std::int64_t pending_ = 0;          // bytes counted but not copied yet
    std::int64_t copied_ = 0;           // bytes of the file copied so far
    std::string part_;                  // the part being written
    std::vector<std::string> opened_;   // the parts this run opened

    // With hashes: the parts' and the file's digests, made while the copy
    // goes on.
    std::optional<HashLanes> lanes_;
};

Outcome SplitPlan::Work::Check() {
    if (filesize_ < kSmallestPartKb)
        return Outcome::Failed(Status::Error(err::InvalidCall));
    if (filesize_ > std::numeric_limits<std::int64_t>::max() / 1024) {
        return Outcome::Failed(Status::Error(err::Overflow));
    }
    partBytes_ = filesize_ * 1024;

    const std::string file = AboutFile(filename_);
    FETTAFILE_TRY_ON(disk_.files.OpenForReading(filename_, kReadSlot), file);
    FETTAFILE_TRY_ON(disk_.files.Info(kReadSlot, &source_), file);
    length_ = source_.size;
    if (length_ <= partBytes_) {
        FETTAFILE_TRY_ON(disk_.files.Close(kReadSlot), file);
        return Outcome::Refused("Questo file è più piccolo della grandezza in cui va suddiviso!",
                                MbStyle::IconExclamation, "Grandezza file");
    }
    std::string head;
    FETTAFILE_TRY_ON(disk_.files.Read(kReadSlot, kHeaderLength, &head), file);
    FETTAFILE_TRY_ON(disk_.files.Close(kReadSlot), file);
    if (PartHeader::FromBytes(head).HasMagic()) {
        return Outcome::Refused("Il file è già stato suddiviso!", MbStyle::Ok);
    }

    FETTAFILE_STEP(CheckBeforeWriting());

    FETTAFILE_TRY_ON(disk_.files.OpenForReading(filename_, kReadSlot), file);
    FileInfo now;
    FETTAFILE_TRY_ON(disk_.files.Info(kReadSlot, &now), file);
    if (now.id != source_.id || now.size != length_) {
        return Outcome::Refused("Il file '" + filename_ +
                                "' è cambiato mentre veniva esaminato. Non è stata scritta "
                                "nessuna parte: riprova la suddivisione.");
    }
    // The source is read in order, start to end: let the system read ahead
    // of the copies.
    disk_.files.WillRead(kReadSlot, length_);
    return Outcome::Done();
}

Outcome SplitPlan::Work::Run(ProgressSink& sink, StopToken& stop) {
    sink_ = &sink;
    stop_ = &stop;
    return Cut();
}

Outcome SplitPlan::Work::CheckBeforeWriting() {
    // A name of one or two characters without a folder has no stem at all.
    auto stem = Stem(filename_);
    if (!stem)
        return NameTooShort();
    stem_ = *stem;
    FETTAFILE_STEP(CheckCount());
    partsOpened_ = PartsOpened(length_, partBytes_);
    SurveyParts();
    FETTAFILE_STEP(CheckPartsAreNotTheFile());
    FETTAFILE_STEP(CheckPartsAreDistinct());
    FETTAFILE_STEP(CheckTail());
    return CheckRoom();
}

Outcome SplitPlan::Work::CheckCount() {
    count_ = length_ / partBytes_ + 1;
    if (count_ > kMaxParts) {
        return Outcome::Refused("Il file andrebbe suddiviso in " + std::to_string(count_) +
                                " parti, ma il massimo è " + std::to_string(kMaxParts) +
                                ". Scegli una grandezza maggiore.");
    }
    return Outcome::Done();
}

void SplitPlan::Work::SurveyParts() {
    existing_.assign(static_cast<std::size_t>(partsOpened_), std::nullopt);
    for (std::int64_t i = 0; i < partsOpened_; ++i) {
        FileInfo info;
        if (disk_.Describe(PartPath(stem_, i), &info, true))
            existing_[static_cast<std::size_t>(i)] = info;
    }
}

// A part path that is the file itself (its name ends in those three digits,
// or a link leads to it) would be emptied while it is read.
Outcome SplitPlan::Work::CheckPartsAreNotTheFile() {
    for (std::int64_t i = 0; i < partsOpened_; ++i) {
        std::string part = PartPath(stem_, i);
        const auto& there = existing_[static_cast<std::size_t>(i)];
        if (part == filename_ || (there && there->id == source_.id)) {
            return Outcome::Refused("Il file da suddividere verrebbe sovrascritto dalla parte '" +
                                    part +
                                    "', che ha il suo stesso nome o è un collegamento ad esso. "
                                    "Rinomina il file e riprova.");
        }
    }
    return Outcome::Done();
}

// Two part paths that are one file through a link would be written one over
// the other, and the split would end with a part missing.
Outcome SplitPlan::Work::CheckPartsAreDistinct() {
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> existing;
    for (std::int64_t i = 0; i < partsOpened_; ++i) {
        const auto& info = existing_[static_cast<std::size_t>(i)];
        if (!info || !info->IsRegular())
            continue;
        std::string part = PartPath(stem_, i);
        auto [other, added] = existing.try_emplace({info->id.volume, info->id.index}, part);
        if (!added) {
            return Outcome::Refused("Le parti '" + other->second + "' e '" + part +
                                    "' sono lo stesso file (una è un collegamento all'altra): la "
                                    "suddivisione le scriverebbe una sopra l'altra. Rimuovi il "
                                    "collegamento e riprova.");
        }
    }
    return Outcome::Done();
}

// The last three characters become the parts' name tail, and the join must
// be able to give the file back its name from it.
Outcome SplitPlan::Work::CheckTail() {
    // A path separator among them would put the parts in another folder and
    // make them impossible to join.
    const std::string_view last = LastCharacters(filename_, 3);
    if (std::any_of(last.begin(), last.end(), IsPathSeparator))
        return NameTooShort();
    TailResult tail = TailOf(filename_);
    if (!tail.refusal.empty())
        return Outcome::Refused(tail.refusal);
    tailBytes_ = tail.bytes;
    JoinedPathResult joined = JoinedPath(stem_, tailBytes_);
    if (!joined.refusal.empty() || joined.path != filename_) {
        return Outcome::Refused(
            "Il nome del file termina con caratteri che non si possono usare nel nome del file "
            "ricomposto (una barra rovesciata o un carattere di controllo): le parti non si "
            "potrebbero riunire. Rinomina il file e riprova.");
    }
    return Outcome::Done();
}

Outcome SplitPlan::Work::CheckRoom() {
    // Parts that already exist are emptied first, so their room counts as free.
    const std::string folder = FolderOf(PartPath(stem_, 0));
    std::uint64_t needed = static_cast<std::uint64_t>(length_ + kHeaderBytes * partsOpened_);
    FileInfo folderInfo;
    if (disk_.Describe(folder, &folderInfo, true)) {
        for (const auto& part : existing_) {
            if (part && part->IsRegular() && part->id.volume == folderInfo.id.volume)
                needed -= std::min(needed, static_cast<std::uint64_t>(part->size));
        }
    }
    if (auto refusal = CheckFreeSpace(disk_, folder, needed, "le parti"))
        return *refusal;
    return Outcome::Done();
}

Status SplitPlan::Work::StartPart(std::int64_t index) {
    part_ = PartPath(stem_, index);
    sink_->Writing(part_, false);
    if (Status status = disk_.files.OpenForWriting(part_, kWriteSlot); !status)
        return status;
    opened_.push_back(part_);
    const std::string header = PartHeader::Make(index, count_, tailBytes_).Bytes();
    if (hashes_)
        lanes_->Add(kPartLane, header);
    return disk_.files.Write(kWriteSlot, header);
}

void SplitPlan::Work::EndPartHash() {
    if (hashes_)
        lanes_->Cut(kPartLane);
}

Status SplitPlan::Work::CopyHashing(std::int64_t n, std::int64_t* copied) {
    *copied = 0;
    while (*copied < n) {
        const auto want = static_cast<std::size_t>(std::min(n - *copied, kRunLimit));
        char* buffer = lanes_->Take();
        std::size_t got = 0;
        Status status = disk_.files.Read(kReadSlot, buffer, want, &got);
        if (status && got > 0) {
            // The lanes and the write only read the buffer.
            lanes_->Hand(buffer, got, HashLanes::Lane(kPartLane) | HashLanes::Lane(kWholeLane));
            status = disk_.files.Write(kWriteSlot, std::string_view(buffer, got));
        }
        lanes_->Drop(buffer);
        if (!status)
            return status;
        if (got == 0)
            break;
        *copied += static_cast<std::int64_t>(got);
    }
    return Status::Ok();
}

// One line for each part, the header-only one past the count included, and
// one for the file, named as they lie beside the hash file.
Status SplitPlan::Work::WriteHashFile() {
    const std::vector<std::string> parts = lanes_->Digests(kPartLane, true);
    lanes_->Cut(kWholeLane);
    const std::vector<std::string> whole = lanes_->Digests(kWholeLane, true);
    std::string lines;
    for (std::size_t i = 0; i < parts.size(); ++i)
        lines += HashLine(parts[i], NameOf(PartPath(stem_, static_cast<std::int64_t>(i))));
    lines += HashLine(whole.at(0), NameOf(filename_));
    // Written whole or not at all: a split killed meanwhile leaves no hash
    // file cut short, which would stop every join of the parts.
    // A name too long for the system (the part's name is already as long as
    // a name may be) cannot be given: the set goes without, and joins as a
    // set without a hash file does.
    const std::string path = HashFilePath(PartPath(stem_, 0));
    Status status = disk_.files.CreateReplacement(path, kWriteSlot);
    if (status)
        status = disk_.files.Write(kWriteSlot, lines);
    if (status)
        status = disk_.files.PutInPlace(kWriteSlot, path);
    return status.fault() == Fault::BadName ? Status::Ok() : status;
}

Outcome SplitPlan::Work::RemoveOldHashFile() {
    const std::string path = HashFilePath(PartPath(stem_, 0));
    // A name too long for the system names no file.
    Status removed = disk_.files.Fs().Remove(path);
    if (!removed && removed.fault() != Fault::NotFound && removed.fault() != Fault::PathNotFound &&
        removed.fault() != Fault::BadName) {
        return Outcome::Failed(std::move(removed), AboutFile(path));
    }
    return Outcome::Done();
}

Outcome SplitPlan::Work::EndPart() {
    EndPartHash();
    FETTAFILE_TRY_ON(disk_.files.Close(kWriteSlot), AboutFile(part_));
    std::string failed;
    FETTAFILE_TRY_ON(disk_.files.SettleWritten(&failed), AboutFile(failed));
    return Outcome::Done();
}

void SplitPlan::Work::ShowCaptionsBefore(std::int64_t offset) {
    while (!shown_->Done() && shown_->Offset() < offset) {
        sink_->SetCaption(shown_->Caption());
        sink_->Refresh();
        shown_->Next();
    }
}

Outcome SplitPlan::Work::CopyPending() {
    if (pending_ == 0)
        return Outcome::Done();
    std::int64_t copied = 0;
    Status status = hashes_ ? CopyHashing(pending_, &copied)
                            : disk_.files.Copy(kReadSlot, kWriteSlot, pending_, &copied);
    copied_ += copied;
    sink_->Progress(copied_, length_);
    if (!status || copied < pending_) {
        // The captions up to the chunk that held the failing byte.
        ShowCaptionsBefore(copied_ + 1);
        if (!status)
            return Outcome::Failed(std::move(status), AboutCopy(filename_, part_));
        return Changed("si è accorciato mentre veniva suddiviso: ne sono stati letti " +
                       std::to_string(copied_) + " byte su " + std::to_string(length_));
    }
    pending_ = 0;
    return Outcome::Done();
}

Outcome SplitPlan::Work::Cut() {
    ChunkCutter cutter(length_, partBytes_);
    shown_ = cutter;
    if (hashes_)
        lanes_.emplace(2, kHashBuffers, static_cast<std::size_t>(kRunLimit), true);
    FETTAFILE_STEP(RemoveOldHashFile());
    sink_->Progress(0, length_);
    FETTAFILE_TRY_ON(StartPart(0), AboutFile(part_));
    while (!cutter.Done()) {
        ChunkCutter::Step step = cutter.Next();
        pending_ += step.first;
        bool moved = false;
        if (step.cut) {
            moved = true;
            FETTAFILE_STEP(CopyPending());
            // The captions of the part just written wait for the next one to
            // open and go with its first: handed over alone after the open,
            // that one ("N (0 Kb)") would be the one the window shows.
            if (Outcome ended = EndPart(); !ended.IsDone()) {
                ShowCaptionsBefore(copied_);
                return ended;
            }
            if (Status status = StartPart(cutter.Index()); !status) {
                ShowCaptionsBefore(copied_);
                return Outcome::Failed(std::move(status), AboutFile(part_));
            }
            pending_ = step.length - step.first;
        }
        if (pending_ >= kRunLimit || cutter.Done()) {
            moved = true;
            FETTAFILE_STEP(CopyPending());
        }
        // A chunk's caption is set before it is read: it is due as soon as
        // the bytes before it have moved and its part is open.
        ShowCaptionsBefore(copied_ + 1);
        // A stop point after each run of bytes moved (at most a megabyte
        // apart, and always after the last), not after every chunk counted.
        if (moved && stop_->StopRequested())
            return Stop();
    }
    // A copy in the kernel moves the file's cached pages through a pipe by
    // reference: a file cut short meanwhile can have the bytes past its new
    // end zeroed on their way into a part, with every byte counted. So a
    // file shorter now than when the copy started is never a success.
    std::int64_t now = 0;
    FETTAFILE_TRY_ON(disk_.files.Length(kReadSlot, &now), AboutFile(filename_));
    if (now < length_) {
        return Changed("si è accorciato mentre veniva suddiviso: ora è di " + std::to_string(now) +
                       " byte, ne erano stati letti " + std::to_string(length_));
    }
    std::string more;
    FETTAFILE_TRY_ON(disk_.files.Read(kReadSlot, 1, &more), AboutFile(filename_));
    if (!more.empty()) {
        return Changed("è cresciuto mentre veniva suddiviso: le parti ne contengono solo i primi " +
                       std::to_string(length_) + " byte");
    }
    FETTAFILE_STEP(EndPart());
    // Done means on the disk: every part, then the names in their folder,
    // then the hash file, which describes them.
    std::string failed;
    FETTAFILE_TRY_ON(disk_.files.FlushWritten(&failed), AboutFile(failed));
    if (hashes_)
        FETTAFILE_TRY_ON(WriteHashFile(), AboutFile(HashFilePath(PartPath(stem_, 0))));
    FETTAFILE_TRY_ON(disk_.files.Close(kReadSlot), AboutFile(filename_));
    sink_->SetCaption("Terminato");
    return Outcome::Done();
}

Outcome SplitPlan::Work::Stop() {
    disk_.files.CloseAll();
    std::vector<std::string> gone = opened_;
    gone.push_back(HashFilePath(PartPath(stem_, 0)));
    for (const std::string& path : gone) {
        IgnoreStatus(disk_.files.Fs().Remove(path),
                     "a file already gone is what the stop wants; one that cannot go stays, "
                     "emptied or cut short, as after a failed split");
    }
    return Outcome::Stopped();
}

Outcome SplitPlan::Work::NameTooShort() {
    return Outcome::Refused(
        "Il nome del file è troppo corto per essere suddiviso: servono almeno tre caratteri "
        "dopo l'ultima barra del percorso. Rinomina il file e riprova.");
}

Outcome SplitPlan::Work::Changed(const std::string& how) const {
    return Outcome::Refused("Il file '" + filename_ + "' " + how +
                            ". Le parti scritte non sono valide: ripeti la suddivisione quando "
                            "il file non viene più modificato.");
}

SplitPlan::SplitPlan(std::unique_ptr<Work> work) : work_(std::move(work)) {}
SplitPlan::SplitPlan(SplitPlan&&) noexcept = default;
SplitPlan& SplitPlan::operator=(SplitPlan&&) noexcept = default;
SplitPlan::~SplitPlan() = default;

Outcome SplitPlan::Run(ProgressSink& sink, StopToken& stop) {
    return work_->Run(sink, stop);
}

Checked<SplitPlan> CheckSplit(FileServices& disk, const std::string& Filename,
                              std::int64_t Filesize, bool hashes) {
    auto work = std::make_unique<SplitPlan::Work>(disk, Filename, Filesize, hashes);
    if (Outcome refused = work->Check(); !refused.IsDone())
        return {std::nullopt, std::move(refused)};
    return {SplitPlan(std::move(work))};
}

Outcome Split(FileServices& disk, ProgressSink& sink, StopToken& stop, const std::string& Filename,
              std::int64_t Filesize, bool hashes) noexcept {
    Outcome outcome = Outcome::Done();
    try {
        Checked<SplitPlan> checked = CheckSplit(disk, Filename, Filesize, hashes);
        outcome = checked.plan ? checked.plan->Run(sink, stop) : std::move(checked.refusal);
    } catch (...) {
        outcome = Outcome::Failed(CaughtStatus());
    }
    disk.files.CloseAll();
    return outcome;
}

}  // namespace fettafile
