/*
 * Examines a set of part files by reading them and gathers the findings in one report. The first
 * part supplies the stem, the part count and the joined path; the hash file, when there is one,
 * supplies the expected digests; then the parts are examined in index order. A refusal in either
 * of the first two steps ends the run before any part is examined. Both read slot and report are
 * shared by all steps, so each step closes the slot before the next one opens it.
 */
#include "engine/VerifySet.h"

#include <algorithm>

#include "engine/HashFile.h"
#include "engine/PartFormat.h"
#include "platform/Sha256.h"

namespace fettafile {

namespace {

// Bytes asked for in one read while hashing, which bounds the memory a large part needs.
constexpr std::size_t kHashRead = 1 << 20;

class Verifier {
public:
    Verifier(FileServices& ui, const std::string& firstPart) : ui_(ui), first_(firstPart) {}

    SetReport Run();

private:
    bool ReadFirst();
    bool ReadHashes();
    PartReport Check(std::int64_t index);
    // The whole part's digest, read from slot 1 after its header.
    Status HashRest(const std::string& head, std::string* hex);

    FileServices& ui_;
    // A reference, not a copy: the caller's string must outlive this object.
    const std::string& first_;
    SetReport report_;
    std::string stem_;
    std::int16_t count_ = 0;
    // Set while part 000 is checked and then the yardstick for the later parts, so index 0 has to
    // come first.
    std::int64_t firstPayload_ = 0;
    // Indexed by part number; filled only when report_.hashed is set.
    std::vector<std::string> digests_;
    std::string buffer_;
};

SetReport Verifier::Run() {
    if (ReadFirst() && ReadHashes()) {
        report_.good = true;
        // A bad part does not end the loop, so the report covers the whole sequence.
        for (std::int64_t i = 0; i < count_; ++i) {
            PartReport part = Check(i);
            if (part.state != PartState::Ok)
                report_.good = false;
            report_.parts.push_back(std::move(part));
        }
    }
    ui_.files.CloseAll();
    return report_;
}

bool Verifier::ReadFirst() {
    auto stem = Stem(first_);
    if (!stem) {
        report_.refusal = ErrorDescription(err::InvalidCall);
        return false;
    }
    stem_ = *stem;
    std::string head;
    Status status = ui_.files.OpenForReading(first_, kReadSlot);
    if (status)
        status = ui_.files.Read(kReadSlot, kHeaderLength, &head);
    // Closed before the status is looked at, so the slot is released on failure too.
    IgnoreStatus(ui_.files.Close(kReadSlot), "only read from, and its header is read");
    if (!status) {
        report_.refusal = status.description();
        return false;
    }
    PartHeader header = PartHeader::FromBytes(head);
    if (!header.HasMagic()) {
        report_.refusal = "Questo non è un file suddiviso!";
        return false;
    }
    std::int16_t index = 0;
    // An index that cannot be read gets the same refusal as one other than 0.
    if (!header.Index(&index) || index != 0) {
        report_.refusal = "Questo non è il primo file della sequenza!";
        return false;
    }
    if (Status read = header.Count(&count_); !read) {
        report_.refusal =
            "Il numero delle parti scritto nella prima parte non si legge: " + read.description() +
            ".";
        return false;
    }
    // For foto.000 with the tail "zip", the stem "foto." gives foto.zip.
    JoinedPathResult joined = JoinedPath(stem_, header.TailBytes());
    if (!joined.refusal.empty()) {
        report_.refusal = joined.refusal;
        return false;
    }
    report_.joinedPath = joined.path;
    return true;
}

bool Verifier::ReadHashes() {
    report_.hashPath = HashFilePath(first_);
    std::string text;
    bool found = false;
    Outcome read = ReadHashFile(ui_, report_.hashPath, &found, &text);
    IgnoreStatus(ui_.files.Close(kReadSlot), "left open only when the reading failed, as told");
    if (!read.IsDone()) {
        report_.refusal = "Il file degli hash '" + report_.hashPath + "' non si può leggere.";
        return false;
    }
    // A set without a hash file is accepted: hashed stays unset and Check compares no digests.
    if (!found)
        return true;
    HashList list = ParseHashFile(text, report_.hashPath);
    if (!list.refusal.empty()) {
        report_.refusal = list.refusal;
        return false;
    }
    SetDigests set = DigestsOfSet(list, report_.hashPath, stem_, count_, report_.joinedPath);
    if (!set.refusal.empty()) {
        report_.refusal = set.refusal;
        return false;
    }
    digests_ = std::move(set.parts);
    report_.hashed = true;
    return true;
}

PartReport Verifier::Check(std::int64_t index) {
    PartReport part;
    part.index = index;
    part.path = PartPath(stem_, index);
    FileInfo info;
    if (!ui_.Describe(part.path, &info, true)) {
        part.state = PartState::Missing;
        return part;
    }
    std::string head;
    Status status = ui_.files.OpenForReading(part.path, kReadSlot);
    // Taken again from the open file, so the length checked belongs to what is being read.
    if (status)
        status = ui_.files.Info(kReadSlot, &info);
    if (status)
        status = ui_.files.Read(kReadSlot, kHeaderLength, &head);
    if (!status) {
        IgnoreStatus(ui_.files.Close(kReadSlot), "the part is reported unreadable already");
        part.state = PartState::Unreadable;
        part.detail = status.description();
        return part;
    }
    PartHeader header = PartHeader::FromBytes(head);
    std::int16_t read = 0;
    if (!header.HasMagic()) {
        part.state = PartState::NotAPart;
    } else if (!header.Index(&read) || read != index) {
        part.state = PartState::OutOfSequence;
        // The index digits follow the seven characters of the magic; they are quoted raw because
        // they may not be a number.
        part.detail = "la sua intestazione dice " + header.Bytes().substr(7, 3);
    } else {
        // A part 000 of 10256 bytes gives a payload of 10240.
        if (index == 0 && info.size >= static_cast<std::int64_t>(kHeaderLength))
            firstPayload_ = info.size - static_cast<std::int64_t>(kHeaderLength);
        if (auto problem = PartLengthProblem(index, count_, info.size, firstPayload_)) {
            part.state = PartState::WrongLength;
            part.detail = *problem;
        } else {
            // Added before hashing, so a damaged part of the right length still counts; a
            // header-only last part adds 0.
            report_.joinedSize += info.size - static_cast<std::int64_t>(kHeaderLength);
            std::string hex;
            if (report_.hashed) {
                status = HashRest(head, &hex);
                // A read that fails midway says nothing about the content, hence unreadable rather
                // than damaged.
                if (!status) {
                    part.state = PartState::Unreadable;
                    part.detail = status.description();
                } else if (hex != digests_[static_cast<std::size_t>(index)]) {
                    part.state = PartState::Damaged;
                    part.detail =
                        "il suo SHA-256 non è quello scritto in '" + report_.hashPath + "'";
                }
            }
        }
    }
    IgnoreStatus(ui_.files.Close(kReadSlot), "only read from: its state is what was read");
    return part;
}

// The header was already consumed from the slot, so it is hashed from memory first and the reads
// go on at byte 16. An empty read marks the end of the file; on an error hex is left untouched.
Status Verifier::HashRest(const std::string& head, std::string* hex) {
    Sha256 hash;
    hash.Update(head);
    for (;;) {
        if (Status status = ui_.files.Read(kReadSlot, kHashRead, &buffer_); !status)
            return status;
        if (buffer_.empty())
            break;
        hash.Update(buffer_);
    }
    *hex = Sha256::Hex(hash.Finish());
    return Status::Ok();
}

}  // namespace

const char* PartStateText(PartState state) {
    switch (state) {
        case PartState::Ok:
            return "ok";
        case PartState::Missing:
            return "mancante";
        case PartState::Unreadable:
            return "illeggibile";
        case PartState::NotAPart:
            return "non è una parte";
        case PartState::OutOfSequence:
            return "fuori sequenza";
        case PartState::WrongLength:
            return "lunghezza sbagliata";
        case PartState::Damaged:
            return "danneggiata";
    }
    // Reached only by a value outside the listed states, so the result is never null.
    return "";
}

SetReport VerifySet(FileServices& ui, const std::string& firstPart) {
    return Verifier(ui, firstPart).Run();
}

}  // namespace fettafile
