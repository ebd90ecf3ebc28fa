// Fuzzes the joiner: the input decides the headers and payloads of a few part
// files (and whether one of them is a folder or a link, whether the output
// exists already, and which file operation fails) in a fresh folder; the
// engine's join runs on them. Whatever the parts hold, the join must not
// crash, must not write outside the folder, must give the user's box
// whenever it fails, must never report a failure as success, must leave the
// parts and an existing output untouched when it fails, and must close every
// file.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/PartFormat.h"
#include "fuzz/FuzzCheck.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"

using namespace fettafile;
namespace fs = std::filesystem;

namespace {

// Reads the input front to back; past its end every byte is 0.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::string Bytes(std::size_t n) {
        std::string out;
        while (n-- > 0 && at < size)
            out += static_cast<char>(data[at++]);
        return out;
    }
};

enum class Kind { Regular, Folder, LinkToItself, LinkToParent, LinkToFirst, Missing };

struct PartFile {
    Kind kind = Kind::Regular;
    std::string bytes;  // header and payload of a regular part
};

// The folder every run works in, removed when the fuzzer ends.
struct RootFolder {
    std::string path;
    RootFolder() {
        path = (fs::temp_directory_path() / "fettafile-fuzz-XXXXXX").string();
        Check(::mkdtemp(path.data()) != nullptr, "temporary folder");
    }
    ~RootFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const std::string& Root() {
    static const RootFolder root;
    return root.path;
}

// The bytes of a regular file (links followed); empty for anything else.
std::string Contents(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return {};
    return testing::ReadFile(path);
}

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    const std::uint8_t flags = in.Byte();
    const std::uint8_t special = in.Byte();
    const int partCount = 1 + (flags & 3);
    const bool outputExists = flags & 4;
    const bool readWrite = flags & 8;
    std::vector<PartFile> parts(partCount);
    if (flags & 16)
        parts[(special >> 4) % partCount].kind = static_cast<Kind>(1 + special % 5);
    for (PartFile& part : parts) {
        part.bytes = in.Bytes(16);
        part.bytes += in.Bytes(in.Byte());
    }
    // Last, and optional: a file operation of the join that fails.
    const std::uint8_t fault = in.Byte();

    const std::string folder = Root() + "/run";
    std::error_code ec;
    fs::remove_all(folder, ec);
    Check(::mkdir(folder.c_str(), 0755) == 0, "run folder");
    const std::string stem = folder + "/p.";
    for (int i = 0; i < partCount; ++i) {
        std::string path = PartPath(stem, i);
        switch (parts[i].kind) {
            case Kind::Regular:
                testing::WriteFile(path, parts[i].bytes);
                break;
            case Kind::Folder:
                fs::create_directory(path);
                break;
            case Kind::LinkToItself:
                fs::create_symlink("p." + FormatIndex(i), path);
                break;
            case Kind::LinkToParent:
                fs::create_symlink("..", path);
                break;
            case Kind::LinkToFirst:
                fs::create_symlink("p.000", path);
                break;
            case Kind::Missing:
                break;
        }
    }

    // The output the first part names, made beforehand when asked.
    std::string outputPath;
    PartHeader first = PartHeader::FromBytes(parts[0].bytes);
    if (parts[0].kind == Kind::Regular) {
        JoinedPathResult joined = JoinedPath(stem, first.TailBytes());
        outputPath = joined.path;
    }
    const std::string oldOutput = "contenuto di prima";
    bool madeOutput = false;
    if (outputExists && !outputPath.empty() && !fs::exists(fs::symlink_status(outputPath))) {
        testing::WriteFile(outputPath, oldOutput);
        madeOutput = true;
    }
    const std::set<std::string> before = Entries(folder);
    std::vector<std::string> partBytes;
    for (int i = 0; i < partCount; ++i)
        partBytes.push_back(Contents(PartPath(stem, i)));

    const int fdsBefore = testing::OpenDescriptorCount();
    bool ok;
    Outcome::Kind kind = Outcome::Kind::Done;
    std::vector<testing::Box> boxes;
    {
        testing::FaultyFileSystem faulty;
        if (fault != 0) {
            static const std::pair<testing::FsOp, int> kFaults[] = {
                {testing::FsOp::Open, EACCES},   {testing::FsOp::Read, EIO},
                {testing::FsOp::Write, ENOSPC},  {testing::FsOp::CopyRange, EXDEV},
                {testing::FsOp::CopyRange, EIO}, {testing::FsOp::Close, EIO},
                {testing::FsOp::Flush, EIO},     {testing::FsOp::Rename, EACCES},
            };
            const auto& [op, error] = kFaults[fault % 8];
            faulty.FailNth(testing::Ops(op), 1 + fault / 8, error);
        }
        testing::RecordingUiServices ui(faulty);
        ui.files.SetCopyMethod(readWrite ? CopyMethod::ReadWrite : CopyMethod::Auto);
        const Outcome outcome = Join(ui, ui.user, ui.user, PartPath(stem, 0));
        ok = outcome.IsDone();
        kind = outcome.kind();
        Check(!ui.files.IsOpen(kReadSlot) && !ui.files.IsOpen(kWriteSlot), "both slots closed");
        boxes = ui.boxes;
    }
    Check(testing::OpenDescriptorCount() == fdsBefore, "no descriptor left open");
    Check(Entries(Root()) == std::set<std::string>{"run"}, "nothing written outside the folder");
    Check(boxes.empty(), "the engine shows nothing itself");

    // Every new entry is the output itself.
    const std::set<std::string> after = Entries(folder);
    for (const std::string& name : after) {
        if (!before.count(name)) {
            Check(!outputPath.empty() && folder + "/" + name == outputPath,
                  "only the output is new");
        }
    }

    // The part the user selected is only read, whatever its header says.
    Check(Contents(PartPath(stem, 0)) == partBytes[0], "the selected part untouched");

    if (!ok) {
        Check(kind == Outcome::Kind::Refused || kind == Outcome::Kind::Failed,
              "a failure has a box for the user");
        for (int i = 0; i < partCount; ++i) {
            Check(Contents(PartPath(stem, i)) == partBytes[i], "parts untouched");
        }
        if (madeOutput)
            Check(Contents(outputPath) == oldOutput, "old output kept");
        return 0;
    }

    // Success: the output is exactly the payloads of parts 0 to count-1,
    // each of which carries the magic and its own index.
    Check(!outputPath.empty(), "success needs a valid output name");
    std::int16_t count = 0;
    Check(first.HasMagic() && first.Count(&count).ok(), "first part is a part");
    std::string expected;
    for (int i = 0; i < count; ++i) {
        Check(i < partCount, "every counted part exists");
        std::string bytes = partBytes[i];
        PartHeader header = PartHeader::FromBytes(bytes);
        std::int16_t index = -1;
        Check(header.HasMagic() && header.Index(&index).ok() && index == i, "index matches");
        expected += bytes.substr(std::min<std::size_t>(16, bytes.size()));
    }
    Check(Contents(outputPath) == expected, "output is the payloads in order");
    for (int i = 0; i < count; ++i) {
        Check(Contents(PartPath(stem, i)) == partBytes[i], "joined parts untouched");
    }
    return 0;
}
