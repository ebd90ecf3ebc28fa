// The engine on its own, for timing against other tools: splits or joins one
// file the way the window would, answering Yes to its question, with a
// caption that is only kept (as a window would keep it until it repaints).
//
//   fettafile_bench_engine split FILE KB
//   fettafile_bench_engine join FIRST_PART
//
// Exits 0 when the engine reports success; any box it shows goes to stderr.
// The split writes the hash file, as the window's does; FETTAFILE_HASHES=no
// splits without it. FETTAFILE_COPY=readwrite makes it copy with plain reads
// and writes instead of in-kernel copies.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Engine.h"

namespace {

// Answers Yes to the question and prints any other box.
class BenchUser : public fettafile::UserInterface {
public:
    fettafile::MbAnswer MessageBox(const std::string& prompt, fettafile::MbStyle style,
                                   const std::optional<std::string>& title) override {
        if (fettafile::MbButtons(style) == fettafile::MbStyle::YesNo)
            return fettafile::MbAnswer::Yes;
        std::fprintf(stderr, "%s: %s\n", title.value_or(fettafile::kAppTitle).c_str(),
                     prompt.c_str());
        return fettafile::MbAnswer::Ok;
    }
    void SetCaption(const std::string& text) override { caption_ = text; }
    void Refresh() override {}

private:
    std::string caption_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    BenchUser user;
    fettafile::FileSlots files;
    fettafile::UiServices ui(user, files);
    if (const char* method = std::getenv("FETTAFILE_COPY");
        method && std::string(method) == "readwrite") {
        ui.files.SetCopyMethod(fettafile::CopyMethod::ReadWrite);
    }
    if (command == "split" && argc == 4) {
        const char* hashes = std::getenv("FETTAFILE_HASHES");
        const bool plain = hashes && std::string(hashes) == "no";
        return (plain ? fettafile::SplitFile : fettafile::SplitFileWithHashes)(ui, argv[2],
                                                                               std::atoll(argv[3]))
                   ? 0
                   : 1;
    }
    if (command == "join" && argc == 3) {
        return fettafile::AssembleFile(ui, argv[2]) ? 0 : 1;
    }
    std::fprintf(stderr, "uso: %s split FILE KB | join PRIMA_PARTE\n", argv[0]);
    return 2;
}
