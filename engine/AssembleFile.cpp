#include <fcntl.h>

#include <algorithm>
#include <random>

#include "engine/Engine.h"
#include "engine/EngineSupport.h"
#include "engine/PartFormat.h"

namespace fettafile {

namespace {

using engine::Outcome;

// Longest name kept from the joined file in the temporary file's name, so
// that the name stays within the system's limit of 255 bytes.
constexpr std::size_t kTempNameKeep = 200;

class Joiner {
public:
    Joiner(UiServices& ui, const std::string& filename)
        : ui_(ui), fs_(ui.Fs()), filename_(filename) {}

    Outcome Run();
    // After a failure: removes the temporary file, so that the file it was
    // to replace stays as it was.
    void Cleanup();

private:
    Outcome CheckBeforeWriting();
    Outcome OpenOutput();
    Outcome CopyPart(std::int16_t index);
    Outcome Finish();
    Status CreateTemporary();

    UiServices& ui_;
    FileSystem& fs_;
    const std::string& filename_;

    std::string stem_;
    std::int16_t count_ = 0;
    std::string output_;  // the joined path
    std::string target_;  // where it leads when it is a symbolic link
    FileInfo replaced_;   // the file the join replaces, when there is one
    bool replacing_ = false;
    std::string temporary_;
    std::uint64_t needed_ = 0;  // the joined file's expected length
    std::int64_t total_ = 0;    // the same, for the progress
    std::int64_t done_ = 0;     // bytes copied so far
};

Outcome Joiner::Run() {
    if (ui_.MessageBox("Ricompongo il file?", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                       "Ricomponi") == IDNO) {
        return Outcome::No();
    }
    auto stem = Stem(filename_);
    if (!stem)
        return Outcome::Failure(Status::Error(err::InvalidCall));
    stem_ = *stem;

    FETTAFILE_TRY(ui_.OpenForReading(filename_, 1));
    std::string head;
    FETTAFILE_TRY(ui_.Read(1, kHeaderLength, &head));
    PartHeader header = PartHeader::FromBytes(head);
    if (!header.HasMagic())
        return Outcome::Box("Questo non è un file suddiviso!", MB_OK);
    std::int16_t index = 0;
    FETTAFILE_TRY(header.Index(&index));
    FETTAFILE_TRY(header.Count(&count_));
    if (index != 0)
        return Outcome::Box("Questo non è il primo file della sequenza!", MB_OK);
    FETTAFILE_TRY(ui_.Close(1));

    JoinedPathResult joined = JoinedPath(stem_, header.TailBytes());
    if (!joined.refusal.empty())
        return Outcome::Refusal(joined.refusal);
    output_ = joined.path;
    target_ = engine::ResolveLinks(fs_, output_);

    if (Outcome refusal = CheckBeforeWriting(); refusal.kind != Outcome::Kind::Done) {
        return refusal;
    }
    if (Outcome failure = OpenOutput(); failure.kind != Outcome::Kind::Done)
        return failure;
    ui_.Progress(0, total_);
    for (std::int16_t i = 0; i < count_; ++i) {
        if (Outcome failure = CopyPart(i); failure.kind != Outcome::Kind::Done)
            return failure;
    }
    return Finish();
}

Outcome Joiner::CheckBeforeWriting() {
    // The tail of the first part could name one of the parts (three digits
    // below the count): the join would empty it before reading it. The first
    // part is the user's selected file, so it counts even when the count
    // reads 0.
    FileInfo outputInfo;
    const bool outputExists = fs_.PathStat(output_, &outputInfo, true) == 0;
    for (std::int16_t i = 0; i < std::max<std::int16_t>(count_, 1); ++i) {
        std::string part = PartPath(stem_, i);
        if (part == output_ || part == target_ ||
            (outputExists && engine::IsFile(fs_, part, outputInfo))) {
            return Outcome::Refusal("Il file ricomposto '" + output_ +
                                    "' verrebbe scritto sopra la parte '" + part +
                                    "', che deve ancora essere letta. Il file non è stato "
                                    "ricomposto.");
        }
    }

    FileInfo existing;
    bool exists = fs_.PathStat(target_, &existing, false) == 0;
    replacing_ = exists && existing.IsRegular();
    if (replacing_)
        replaced_ = existing;
    // A file being replaced stays until the new one is complete, so the whole
    // new file needs room. A missing part counts for nothing here; the copy
    // stops at it and says so.
    std::uint64_t needed = 0;
    for (std::int16_t i = 0; i < count_; ++i) {
        FileInfo part;
        if (fs_.PathStat(PartPath(stem_, i), &part, true) == 0 && part.IsRegular() &&
            part.size > static_cast<std::int64_t>(kHeaderLength)) {
            needed += static_cast<std::uint64_t>(part.size) - kHeaderLength;
        }
    }
    total_ = static_cast<std::int64_t>(needed);
    // A device or the like takes what it takes; it needs no room on a disk.
    if (exists && !replacing_)
        return Outcome::Success();
    if (auto refusal =
            engine::CheckFreeSpace(fs_, FolderOf(target_), needed, "il file ricomposto")) {
        return *refusal;
    }
    needed_ = needed;
    return Outcome::Success();
}

Status Joiner::CreateTemporary() {
    std::string name = engine::NameOf(target_);
    if (name.size() > kTempNameKeep) {
        std::size_t keep = kTempNameKeep;
        // Cut between characters, not inside one.
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
        name.resize(keep);
    }
    const std::string prefix = FolderOf(target_) + "/." + name + ".fettafile-";
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = prefix;
        for (int i = 0; i < 6; ++i)
            candidate += kLetters[random() % (sizeof kLetters - 1)];
        FileInfo ignored;
        if (fs_.PathStat(candidate, &ignored, false) == 0)
            continue;
        // Ours from here on, also when the opening fails after creating it:
        // the cleanup removes it.
        temporary_ = candidate;
        return ui_.CreateNew(candidate, 2, 0600);
    }
    return Status::Error(err::PathFileAccess);
}

Outcome Joiner::OpenOutput() {
    if (replacing_) {
        // A file the user may not write (read-only, or not theirs) is not
        // replaced either: try it for writing first, without changing it.
        int probe = fs_.Open(target_, O_WRONLY, 0);
        if (probe < 0)
            return Outcome::Failure(Status::FromErrno(-probe));
        if (int r = fs_.Close(probe); r < 0)
            return Outcome::Failure(Status::FromErrno(-r));
        FETTAFILE_TRY(CreateTemporary());
    } else {
        FETTAFILE_TRY(ui_.OpenForWriting(output_, 2));
    }
    // Taking the room at once spares the file system finding it block by
    // block as the copies arrive; what a failed join leaves unwritten is
    // given back when the file is closed.
    ui_.Reserve(2, static_cast<std::int64_t>(needed_));
    return Outcome::Success();
}

Outcome Joiner::CopyPart(std::int16_t index) {
    const std::string part = PartPath(stem_, index);
    ui_.SetCaption("Assembla file : " + part);
    ui_.Refresh();
    FETTAFILE_TRY(ui_.OpenForReading(part, 1));
    // The whole part is read now, in order: let the system read ahead in
    // large requests rather than guess from a 16-byte read.
    std::int64_t partLength = 0;
    FETTAFILE_TRY(ui_.Length(1, &partLength));
    ui_.WillRead(1, partLength);
    std::string head;
    FETTAFILE_TRY(ui_.Read(1, kHeaderLength, &head));
    PartHeader header = PartHeader::FromBytes(head);
    if (!header.HasMagic())
        return Outcome::Box("Questo non è un file suddiviso! " + part, MB_OK);
    std::int16_t read = 0;
    FETTAFILE_TRY(header.Index(&read));
    if (read != index) {
        return Outcome::Box("Il file '" + part + "' è fuori dalla sequenza!", MB_OK);
    }
    // The payload is everything after the header, up to the end of the part
    // (looked at again after each copy, in case the part grew meanwhile).
    std::int64_t position = static_cast<std::int64_t>(head.size());
    std::int64_t length = partLength;
    while (position < length) {
        std::int64_t copied = 0;
        FETTAFILE_TRY(ui_.Copy(1, 2, length - position, &copied));
        position += copied;
        done_ += copied;
        ui_.Progress(done_, total_);
        if (copied == 0)
            break;
        FETTAFILE_TRY(ui_.Length(1, &length));
    }
    FETTAFILE_TRY(ui_.Close(1));
    return Outcome::Success();
}

Outcome Joiner::Finish() {
    if (!replacing_) {
        FETTAFILE_TRY(ui_.Close(2));
        ui_.SetCaption("Terminato");
        return Outcome::Success();
    }
    FETTAFILE_TRY(ui_.ChangeMode(2, replaced_.mode & 07777));
    FETTAFILE_TRY(ui_.Flush(2));
    FETTAFILE_TRY(ui_.Close(2));
    if (int r = fs_.Rename(temporary_, target_); r < 0) {
        return Outcome::Failure(Status::FromErrno(-r));
    }
    temporary_.clear();
    // Make the new name last too. A folder that cannot be flushed keeps the
    // old file or the new one after a crash, both whole: nothing to report.
    int folder = fs_.Open(FolderOf(target_), O_RDONLY | O_DIRECTORY, 0);
    if (folder >= 0) {
        fs_.Flush(folder);
        fs_.Close(folder);
    }
    ui_.SetCaption("Terminato");
    return Outcome::Success();
}

void Joiner::Cleanup() {
    if (!temporary_.empty())
        fs_.Unlink(temporary_);
    temporary_.clear();
}

}  // namespace

bool AssembleFile(UiServices& ui, const std::string& Filename) {
    Joiner joiner(ui, Filename);
    return engine::RunProcedure(
        ui, [&] { return joiner.Run(); }, [&] { joiner.Cleanup(); });
}

}  // namespace fettafile
