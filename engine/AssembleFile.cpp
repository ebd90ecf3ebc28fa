#include <algorithm>

#include "engine/Engine.h"
#include "engine/Outcome.h"
#include "engine/PartFormat.h"
#include "engine/RoomCheck.h"

namespace fettafile {

namespace {

using engine::Outcome;

bool IsSameFile(const FileInfo& a, const FileInfo& b) {
    return a.id == b.id;
}

class Joiner {
public:
    Joiner(UiServices& ui, const std::string& filename) : ui_(ui), filename_(filename) {}

    Outcome Run();

private:
    Outcome CheckBeforeWriting();
    Outcome OpenOutput();
    Outcome CopyPart(std::int16_t index);
    Outcome Finish();

    UiServices& ui_;
    const std::string& filename_;

    std::string stem_;
    std::int16_t count_ = 0;
    std::string output_;  // the joined path
    std::string target_;  // where it leads when it is a symbolic link
    FileInfo replaced_;   // the file the join replaces, when there is one
    bool replacing_ = false;
    FileInfo written_;          // the file the join writes
    std::uint64_t needed_ = 0;  // the joined file's expected length
    std::int64_t total_ = 0;    // the same, for the progress
    std::int64_t done_ = 0;     // bytes copied so far
};

Outcome Joiner::Run() {
    if (ui_.user.MessageBox("Ricompongo il file?", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                            "Ricomponi") == IDNO) {
        return Outcome::Declined();
    }
    auto stem = Stem(filename_);
    if (!stem)
        return Outcome::Failed(Status::Error(err::InvalidCall));
    stem_ = *stem;

    FETTAFILE_TRY(ui_.files.OpenForReading(filename_, kReadSlot));
    std::string head;
    FETTAFILE_TRY(ui_.files.Read(kReadSlot, kHeaderLength, &head));
    PartHeader header = PartHeader::FromBytes(head);
    if (!header.HasMagic())
        return Outcome::Refused("Questo non è un file suddiviso!", MB_OK);
    std::int16_t index = 0;
    FETTAFILE_TRY(header.Index(&index));
    FETTAFILE_TRY(header.Count(&count_));
    if (index != 0)
        return Outcome::Refused("Questo non è il primo file della sequenza!", MB_OK);
    FETTAFILE_TRY(ui_.files.Close(kReadSlot));

    JoinedPathResult joined = JoinedPath(stem_, header.TailBytes());
    if (!joined.refusal.empty())
        return Outcome::Refused(joined.refusal);
    output_ = joined.path;
    target_ = ui_.ResolveLinks(output_);

    FETTAFILE_STEP(CheckBeforeWriting());
    FETTAFILE_STEP(OpenOutput());
    ui_.user.Progress(0, total_);
    for (std::int16_t i = 0; i < count_; ++i)
        FETTAFILE_STEP(CopyPart(i));
    return Finish();
}

Outcome Joiner::CheckBeforeWriting() {
    // The tail of the first part could name one of the parts (three digits
    // below the count): the join would empty it before reading it. The first
    // part is the user's selected file, so it counts even when the count
    // reads 0.
    FileInfo outputInfo;
    const bool outputExists = ui_.Describe(output_, &outputInfo, true).ok();
    for (std::int16_t i = 0; i < std::max<std::int16_t>(count_, 1); ++i) {
        std::string part = PartPath(stem_, i);
        if (part == output_ || part == target_ || (outputExists && ui_.IsFile(part, outputInfo))) {
            return Outcome::Refused("Il file ricomposto '" + output_ +
                                    "' verrebbe scritto sopra la parte '" + part +
                                    "', che deve ancora essere letta. Il file non è stato "
                                    "ricomposto.");
        }
    }

    FileInfo existing;
    bool exists = ui_.Describe(target_, &existing, false).ok();
    replacing_ = exists && existing.IsRegular();
    if (replacing_)
        replaced_ = existing;
    // A file being replaced stays until the new one is complete, so the whole
    // new file needs room. A missing part counts for nothing here; the copy
    // stops at it and says so.
    std::uint64_t needed = 0;
    for (std::int16_t i = 0; i < count_; ++i) {
        FileInfo part;
        if (ui_.Describe(PartPath(stem_, i), &part, true).ok() && part.IsRegular() &&
            part.size > static_cast<std::int64_t>(kHeaderLength)) {
            needed += static_cast<std::uint64_t>(part.size) - kHeaderLength;
        }
    }
    total_ = static_cast<std::int64_t>(needed);
    // A device or the like takes what it takes; it needs no room on a disk.
    if (exists && !replacing_)
        return Outcome::Done();
    if (auto refusal =
            engine::CheckFreeSpace(ui_, FolderOf(target_), needed, "il file ricomposto")) {
        return *refusal;
    }
    needed_ = needed;
    return Outcome::Done();
}

Outcome Joiner::OpenOutput() {
    if (replacing_) {
        FETTAFILE_TRY(ui_.files.ProbeWritable(target_));
        FETTAFILE_TRY(ui_.files.CreateReplacement(target_, kWriteSlot));
    } else {
        FETTAFILE_TRY(ui_.files.OpenForWriting(output_, kWriteSlot));
    }
    // Taking the room at once spares the file system finding it block by
    // block as the copies arrive; what a failed join leaves unwritten is
    // given back when the file is closed.
    ui_.files.Reserve(kWriteSlot, static_cast<std::int64_t>(needed_));
    FETTAFILE_TRY(ui_.files.Info(kWriteSlot, &written_));
    return Outcome::Done();
}

Outcome Joiner::CopyPart(std::int16_t index) {
    const std::string part = PartPath(stem_, index);
    ui_.user.SetCaption("Assembla file : " + part);
    ui_.user.Refresh();
    FETTAFILE_TRY(ui_.files.OpenForReading(part, kReadSlot));
    // A part that is the joined file itself, through a link or a second name
    // (made after the checks, or leading to a file that did not exist then),
    // would be read while it is written: without end, for a new file.
    FileInfo opened;
    FETTAFILE_TRY(ui_.files.Info(kReadSlot, &opened));
    if (IsSameFile(opened, written_) || (replacing_ && IsSameFile(opened, replaced_))) {
        return Outcome::Refused("La parte '" + part + "' è lo stesso file del file ricomposto '" +
                                output_ +
                                "' (un collegamento o un secondo nome): la ricomposizione "
                                "leggerebbe ciò che sta scrivendo. Rimuovi il collegamento e "
                                "riprova.");
    }
    // The whole part is read now, in order: let the system read ahead in
    // large requests rather than guess from a 16-byte read.
    const std::int64_t partLength = opened.size;
    ui_.files.WillRead(kReadSlot, partLength);
    std::string head;
    FETTAFILE_TRY(ui_.files.Read(kReadSlot, kHeaderLength, &head));
    PartHeader header = PartHeader::FromBytes(head);
    if (!header.HasMagic())
        return Outcome::Refused("Questo non è un file suddiviso! " + part, MB_OK);
    std::int16_t read = 0;
    FETTAFILE_TRY(header.Index(&read));
    if (read != index)
        return Outcome::Refused("Il file '" + part + "' è fuori dalla sequenza!", MB_OK);
    // The payload is everything after the header, up to the end of the part
    // (looked at again after each copy, in case the part grew meanwhile).
    std::int64_t position = static_cast<std::int64_t>(head.size());
    std::int64_t length = partLength;
    while (position < length) {
        std::int64_t copied = 0;
        FETTAFILE_TRY(ui_.files.Copy(kReadSlot, kWriteSlot, length - position, &copied));
        position += copied;
        done_ += copied;
        ui_.user.Progress(done_, total_);
        if (copied == 0)
            break;
        FETTAFILE_TRY(ui_.files.Length(kReadSlot, &length));
    }
    FETTAFILE_TRY(ui_.files.Close(kReadSlot));
    return Outcome::Done();
}

Outcome Joiner::Finish() {
    if (replacing_)
        FETTAFILE_TRY(ui_.files.PutInPlace(kWriteSlot, target_));
    else
        FETTAFILE_TRY(ui_.files.Close(kWriteSlot));
    ui_.user.SetCaption("Terminato");
    return Outcome::Done();
}

}  // namespace

bool AssembleFile(UiServices& ui, const std::string& Filename) {
    Joiner joiner(ui, Filename);
    return engine::RunProcedure(ui, [&] { return joiner.Run(); });
}

}  // namespace fettafile
