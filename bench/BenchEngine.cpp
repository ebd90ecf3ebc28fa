// The engine on its own, for timing against other tools: checks and runs one
// split or join the way the window's work thread does, with a caption that
// is only kept (as a window would keep it until it repaints).
//
//   fettafile_bench_engine split FILE KB
//   fettafile_bench_engine join FIRST_PART
//
// Exits 0 when the engine reports success; the text of any other outcome
// goes to stderr. The split writes the hash file, as the window's does;
// FETTAFILE_HASHES=no splits without it. FETTAFILE_COPY=readwrite makes it
// copy with plain reads and writes instead of in-kernel copies.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Engine.h"

namespace {

class BenchSink : public fettafile::ProgressSink {
public:
    void SetCaption(const std::string& text) override { caption_ = text; }
    void Refresh() override {}

private:
    std::string caption_;
};

int Report(const fettafile::Outcome& outcome) {
    if (outcome.IsDone())
        return 0;
    const std::string text = outcome.kind() == fettafile::Outcome::Kind::Failed
                                 ? outcome.status().description() + " " + outcome.about()
                                 : outcome.prompt();
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    BenchSink sink;
    fettafile::NeverStop stop;
    fettafile::FileSlots files;
    fettafile::FileServices disk(files);
    if (const char* method = std::getenv("FETTAFILE_COPY");
        method && std::string(method) == "readwrite") {
        disk.files.SetCopyMethod(fettafile::CopyMethod::ReadWrite);
    }
    if (command == "split" && argc == 4) {
        const char* hashes = std::getenv("FETTAFILE_HASHES");
        const bool plain = hashes && std::string(hashes) == "no";
        return Report(fettafile::Split(disk, sink, stop, argv[2], std::atoll(argv[3]), !plain));
    }
    if (command == "join" && argc == 3)
        return Report(fettafile::Join(disk, sink, stop, argv[2]));
    std::fprintf(stderr, "uso: %s split FILE KB | join PRIMA_PARTE\n", argv[0]);
    return 2;
}
