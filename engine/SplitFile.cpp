#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "engine/Engine.h"
#include "engine/EngineSupport.h"
#include "engine/PartFormat.h"
#include "platform/Text.h"

namespace fettafile {

namespace {

using engine::Outcome;

constexpr std::int64_t kHeaderBytes = static_cast<std::int64_t>(kHeaderLength);
// The most bytes one copy moves, so that the captions keep coming on large
// parts. Nothing of this size is held in memory: the copy runs in the kernel
// or through the platform's own buffer.
constexpr std::int64_t kRunLimit = std::int64_t{8} << 20;
// Below this part size a chunk could need two cuts, which the rule below
// does not make.
constexpr std::int64_t kSmallestPartKb = kChunk / 1024;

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

class Splitter {
public:
    Splitter(UiServices& ui, const std::string& filename, std::int64_t filesize)
        : ui_(ui), fs_(ui.Fs()), filename_(filename), filesize_(filesize) {}

    Outcome Run();

private:
    Outcome CheckBeforeWriting();
    Outcome Cut();
    Status StartPart(std::int64_t index);
    // Copies the pending bytes of the file to the part being written and
    // shows the captions of every chunk they reach.
    Outcome CopyPending();
    // Shows the captions of the chunks that start before `offset`.
    void ShowCaptionsBefore(std::int64_t offset);
    Outcome Changed(const std::string& how) const;

    UiServices& ui_;
    FileSystem& fs_;
    const std::string& filename_;
    std::int64_t filesize_;

    std::int64_t partBytes_ = 0;
    std::int64_t length_ = 0;
    std::int64_t count_ = 0;
    std::int64_t partsOpened_ = 0;
    FileInfo source_;
    std::string stem_;
    std::string tailBytes_;

    std::optional<ChunkCutter> shown_;  // at the first chunk without caption
    std::int64_t pending_ = 0;          // bytes counted but not copied yet
    std::int64_t copied_ = 0;           // bytes of the file copied so far
};

Outcome Splitter::Run() {
    if (ui_.MessageBox("Suddivido il file?", MB_YESNO | MB_ICONQUESTION, "Split?") == IDNO) {
        return Outcome::No();
    }
    if (filesize_ < kSmallestPartKb)
        return Outcome::Failure(Status::Error(err::InvalidCall));
    if (filesize_ > std::numeric_limits<std::int64_t>::max() / 1024) {
        return Outcome::Failure(Status::Error(err::Overflow));
    }
    partBytes_ = filesize_ * 1024;

    FETTAFILE_TRY(ui_.OpenForReading(filename_, 1));
    FETTAFILE_TRY(ui_.Info(1, &source_));
    length_ = source_.size;
    if (length_ <= partBytes_) {
        FETTAFILE_TRY(ui_.Close(1));
        return Outcome::Box("Questo file è più piccolo della grandezza in cui va suddiviso!",
                            MB_ICONEXCLAMATION, "Grandezza file");
    }
    std::string head;
    FETTAFILE_TRY(ui_.Read(1, kHeaderLength, &head));
    FETTAFILE_TRY(ui_.Close(1));
    if (PartHeader::FromBytes(head).HasMagic()) {
        return Outcome::Box("Il file è già stato suddiviso!", MB_OK);
    }

    if (Outcome refusal = CheckBeforeWriting(); refusal.kind != Outcome::Kind::Done) {
        return refusal;
    }

    FETTAFILE_TRY(ui_.OpenForReading(filename_, 1));
    FileInfo now;
    FETTAFILE_TRY(ui_.Info(1, &now));
    if (now.device != source_.device || now.inode != source_.inode || now.size != length_) {
        return Outcome::Refusal("Il file '" + filename_ +
                                "' è cambiato mentre veniva esaminato. Non è stata scritta "
                                "nessuna parte: riprova la suddivisione.");
    }
    // The source is read in order, start to end: let the system read ahead
    // of the copies.
    ui_.WillRead(1, length_);
    return Cut();
}

Outcome Splitter::CheckBeforeWriting() {
    auto stem = Stem(filename_);
    if (!stem)
        return Outcome::Failure(Status::Error(err::InvalidCall));
    stem_ = *stem;

    count_ = length_ / partBytes_ + 1;
    if (count_ > kMaxParts) {
        return Outcome::Refusal("Il file andrebbe suddiviso in " + std::to_string(count_) +
                                " parti, ma il massimo è " + std::to_string(kMaxParts) +
                                ". Scegli una grandezza maggiore.");
    }
    partsOpened_ = PartsOpened(length_, partBytes_);

    // A part path that is the file itself (its name ends in those three
    // digits, or a link leads to it) would be emptied while it is read.
    // Two part paths that are one file through a link would be written one
    // over the other, and the split would end with a part missing.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> existing;
    for (std::int64_t i = 0; i < partsOpened_; ++i) {
        std::string part = PartPath(stem_, i);
        FileInfo info;
        const bool exists = fs_.PathStat(part, &info, true) == 0;
        if (part == filename_ ||
            (exists && info.device == source_.device && info.inode == source_.inode)) {
            return Outcome::Refusal("Il file da suddividere verrebbe sovrascritto dalla parte '" +
                                    part +
                                    "', che ha il suo stesso nome o è un collegamento ad esso. "
                                    "Rinomina il file e riprova.");
        }
        if (!exists || !info.IsRegular())
            continue;
        auto [other, added] = existing.try_emplace({info.device, info.inode}, part);
        if (!added) {
            return Outcome::Refusal("Le parti '" + other->second + "' e '" + part +
                                    "' sono lo stesso file (una è un collegamento all'altra): la "
                                    "suddivisione le scriverebbe una sopra l'altra. Rimuovi il "
                                    "collegamento e riprova.");
        }
    }

    // The last three characters become the parts' name tail; a path
    // separator among them would put the parts in another folder and make
    // them impossible to join.
    if (LastCharacters(filename_, 3).find('/') != std::string_view::npos) {
        return Outcome::Refusal(
            "Il nome del file è troppo corto per essere suddiviso: servono almeno tre caratteri "
            "dopo l'ultima barra del percorso. Rinomina il file e riprova.");
    }
    TailResult tail = TailOf(filename_);
    if (!tail.refusal.empty())
        return Outcome::Refusal(tail.refusal);
    tailBytes_ = tail.bytes;
    // The join must be able to give the file back its name from the tail.
    JoinedPathResult joined = JoinedPath(stem_, tailBytes_);
    if (!joined.refusal.empty() || joined.path != filename_) {
        return Outcome::Refusal(
            "Il nome del file termina con caratteri che non si possono usare nel nome del file "
            "ricomposto (una barra rovesciata o un carattere di controllo): le parti non si "
            "potrebbero riunire. Rinomina il file e riprova.");
    }

    // Parts that already exist are emptied first, so their room counts as free.
    const std::string folder = FolderOf(PartPath(stem_, 0));
    std::uint64_t needed = static_cast<std::uint64_t>(length_ + kHeaderBytes * partsOpened_);
    FileInfo folderInfo;
    if (fs_.PathStat(folder, &folderInfo, true) == 0) {
        for (std::int64_t i = 0; i < partsOpened_; ++i) {
            FileInfo part;
            if (fs_.PathStat(PartPath(stem_, i), &part, true) == 0 && part.IsRegular() &&
                part.device == folderInfo.device) {
                needed -= std::min(needed, static_cast<std::uint64_t>(part.size));
            }
        }
    }
    if (auto refusal = engine::CheckFreeSpace(fs_, folder, needed, "le parti"))
        return *refusal;
    return Outcome::Success();
}

Status Splitter::StartPart(std::int64_t index) {
    if (Status status = ui_.OpenForWriting(PartPath(stem_, index), 2); !status)
        return status;
    return ui_.Write(2, PartHeader::Make(index, count_, tailBytes_).Bytes());
}

void Splitter::ShowCaptionsBefore(std::int64_t offset) {
    while (!shown_->Done() && shown_->Offset() < offset) {
        ui_.SetCaption(shown_->Caption());
        ui_.Refresh();
        shown_->Next();
    }
}

Outcome Splitter::CopyPending() {
    if (pending_ == 0)
        return Outcome::Success();
    std::int64_t copied = 0;
    Status status = ui_.Copy(1, 2, pending_, &copied);
    copied_ += copied;
    ui_.Progress(copied_, length_);
    if (!status || copied < pending_) {
        // The captions up to the chunk that held the failing byte.
        ShowCaptionsBefore(copied_ + 1);
        if (!status)
            return Outcome::Failure(std::move(status));
        return Changed("si è accorciato mentre veniva suddiviso: ne sono stati letti " +
                       std::to_string(copied_) + " byte su " + std::to_string(length_));
    }
    pending_ = 0;
    ShowCaptionsBefore(copied_);
    return Outcome::Success();
}

Outcome Splitter::Cut() {
    ChunkCutter cutter(length_, partBytes_);
    shown_ = cutter;
    ui_.Progress(0, length_);
    FETTAFILE_TRY(StartPart(0));
    while (!cutter.Done()) {
        ChunkCutter::Step step = cutter.Next();
        pending_ += step.first;
        if (step.cut) {
            if (Outcome outcome = CopyPending(); outcome.kind != Outcome::Kind::Done) {
                return outcome;
            }
            FETTAFILE_TRY(ui_.Close(2));
            FETTAFILE_TRY(StartPart(cutter.Index()));
            pending_ = step.length - step.first;
        }
        if (pending_ >= kRunLimit || cutter.Done()) {
            if (Outcome outcome = CopyPending(); outcome.kind != Outcome::Kind::Done) {
                return outcome;
            }
        }
    }
    std::string more;
    FETTAFILE_TRY(ui_.Read(1, 1, &more));
    if (!more.empty()) {
        return Changed("è cresciuto mentre veniva suddiviso: le parti ne contengono solo i primi " +
                       std::to_string(length_) + " byte");
    }
    FETTAFILE_TRY(ui_.Close(2));
    FETTAFILE_TRY(ui_.Close(1));
    ui_.SetCaption("Terminato");
    return Outcome::Success();
}

Outcome Splitter::Changed(const std::string& how) const {
    return Outcome::Refusal("Il file '" + filename_ + "' " + how +
                            ". Le parti scritte non sono valide: ripeti la suddivisione quando "
                            "il file non viene più modificato.");
}

}  // namespace

bool SplitFile(UiServices& ui, const std::string& Filename, std::int64_t Filesize) {
    return engine::RunProcedure(ui, [&] { return Splitter(ui, Filename, Filesize).Run(); });
}

}  // namespace fettafile
