// The hash file beside the parts: what the splitter writes, what the joiner
// and the check of a set make of it, and every way it can be wrong.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "engine/Engine.h"
#include "engine/HashFile.h"
#include "engine/VerifySet.h"
#include "platform/Sha256.h"
#include "tests/engine/EngineFixture.h"

namespace fettafile::testing {
namespace {

namespace fsys = std::filesystem;

const std::string kA = PatternBytes(16384, 1);
const std::string kB = PatternBytes(16384, 2);
const std::string kC = PatternBytes(7232, 3);

std::string Hex(const std::string& bytes) {
    Sha256 hash;
    hash.Update(bytes);
    return Sha256::Hex(hash.Finish());
}

TEST(Sha256Test, GivesTheKnownDigests) {
    EXPECT_EQ(Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Fed in pieces, the same as in one.
    Sha256 hash;
    hash.Update("a");
    hash.Update("bc");
    EXPECT_EQ(Sha256::Hex(hash.Finish()), Hex("abc"));
}

TEST(HashLineTest, WritesAndReadsNamesAsSha256sumDoes) {
    const std::string hex(64, 'a');
    EXPECT_EQ(HashLine(hex, "foto.000"), hex + "  foto.000\n");
    EXPECT_EQ(HashLine(hex, "a\\b\nc"), "\\" + hex + "  a\\\\b\\nc\n");
    HashList list = ParseHashFile(
        HashLine(hex, "a\\b\nc") + "# nota\n" + std::string(64, 'B') + " *binario.001\n", "h");
    EXPECT_EQ(list.refusal, "");
    EXPECT_EQ(list.digests, (std::map<std::string, std::string>{
                                {"a\\b\nc", hex}, {"binario.001", std::string(64, 'b')}}));
}

class HashJoinTest : public EngineTest {
protected:
    void WriteParts() {
        WriteFile(Path("foto.000"), HeaderText(0, 3, "zip") + kA);
        WriteFile(Path("foto.001"), HeaderText(1, 3, "zip") + kB);
        WriteFile(Path("foto.002"), HeaderText(2, 3, "zip") + kC);
    }
    std::string Line(const std::string& name) const {
        return Hex(ReadFile(Path(name))) + "  " + name + "\n";
    }
    std::string GoodLines() const {
        return Line("foto.000") + Line("foto.001") + Line("foto.002") + Hex(kA + kB + kC) +
               "  foto.zip\n";
    }
    std::string HashPath() const { return Path("foto.000.sha256"); }
};

struct HashCase {
    const char* name;
    // The hash file's text, from the good one.
    std::function<std::string(const std::string& good, const std::string& dir)> text;
    std::optional<std::string> box;  // {dir} for the folder; nullopt: the join succeeds
    MbStyle style = MbStyle::Ok | MbStyle::IconExclamation;
};

class HashFileCaseTest : public HashJoinTest, public ::testing::WithParamInterface<HashCase> {};

std::string WithDir(std::string text, const std::string& dir) {
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;)
        text.replace(at, 5, dir);
    return text;
}

std::string DropLine(const std::string& text, const std::string& name) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end + 1 - at);
        if (line.find("  " + name + "\n") == std::string::npos)
            out += line;
    }
    return out;
}

// A hash file that cannot be this set's stops the join before anything is
// written: the file that was there stays as it was. A good one, in any form
// sha256sum accepts, lets the join through.
TEST_P(HashFileCaseTest, JoinChecksTheHashFileFirst) {
    const HashCase& c = GetParam();
    WriteParts();
    WriteFile(HashPath(), c.text(GoodLines(), dir.path()));
    WriteFile(Path("foto.zip"), "vecchio");

    const Outcome outcome = JoinOn(ui, Path("foto.000"));

    if (c.box) {
        EXPECT_EQ(outcome.kind(), Outcome::Kind::Refused);
        EXPECT_EQ(BoxOf(outcome), (Box{WithDir(*c.box, dir.path()), c.style, kAppTitle}));
        EXPECT_EQ(ReadFile(Path("foto.zip")), "vecchio");
    } else {
        EXPECT_TRUE(Succeeded(outcome));
        EXPECT_TRUE(ReadFile(Path("foto.zip")) == kA + kB + kC);
    }
    // The check of the set says the same, and writes nothing.
    WriteFile(Path("foto.zip"), "vecchio");
    const SetReport report = VerifySet(ui, Path("foto.000"));
    EXPECT_EQ(report.good, !c.box.has_value());
    EXPECT_EQ(ReadFile(Path("foto.zip")), "vecchio");
}

const std::string kFix = " Correggi o rimuovi il file degli hash e riprova.";

INSTANTIATE_TEST_SUITE_P(
    Files, HashFileCaseTest,
    ::testing::Values(
        HashCase{"AsWritten", [](const std::string& good, const std::string&) { return good; },
                 std::nullopt},
        // Comments, the binary marker and upper-case digits are sha256sum's too.
        HashCase{"Sha256sumVariants",
                 [](const std::string& good, const std::string&) {
                     std::string text = "# parti\n" + good;
                     for (std::size_t at = 0; (at = text.find("  foto", at)) != std::string::npos;)
                         text.replace(at, 2, " *");
                     // Upper-case digits, in the digests only.
                     for (std::size_t line = text.find('\n') + 1; line < text.size();
                          line = text.find('\n', line) + 1) {
                         for (std::size_t k = line; k < line + 64; ++k)
                             text[k] = static_cast<char>(std::toupper(text[k]));
                     }
                     return text;
                 },
                 std::nullopt},
        HashCase{"HeaderOnlyPartPastTheCount",
                 [](const std::string& good, const std::string&) {
                     return good + Hex(HeaderText(3, 3, "zip")) + "  foto.003\n";
                 },
                 std::nullopt},
        HashCase{
            "MissingPartLine",
            [](const std::string& good, const std::string&) { return DropLine(good, "foto.001"); },
            "Nel file degli hash '{dir}/foto.000.sha256' manca la riga della parte "
            "'{dir}/foto.001'." +
                kFix},
        HashCase{
            "MissingFileLine",
            [](const std::string& good, const std::string&) { return DropLine(good, "foto.zip"); },
            "Nel file degli hash '{dir}/foto.000.sha256' manca la riga del file ricomposto "
            "'foto.zip'." +
                kFix},
        HashCase{"ExtraLine",
                 [](const std::string& good, const std::string&) {
                     return good + Hex("x") + "  foto.txt\n";
                 },
                 "Il file degli hash '{dir}/foto.000.sha256' nomina 'foto.txt', che non è né una "
                 "parte di questa suddivisione né il file ricomposto: forse appartiene a un'altra "
                 "suddivisione." +
                     kFix},
        HashCase{"ShortDigest",
                 [](const std::string& good, const std::string&) {
                     return good.substr(0, good.find('\n') + 1) + good.substr(good.find('\n') + 2);
                 },
                 "La riga 2 del file degli hash '{dir}/foto.000.sha256' non è scritta come la "
                 "scrive sha256sum (lo SHA-256 in 64 cifre esadecimali, due spazi e il nome del "
                 "file)." +
                     kFix},
        HashCase{"NotHexadecimal",
                 [](const std::string& good, const std::string&) { return "g" + good.substr(1); },
                 "La riga 1 del file degli hash '{dir}/foto.000.sha256' non è scritta come la "
                 "scrive sha256sum (lo SHA-256 in 64 cifre esadecimali, due spazi e il nome del "
                 "file)." +
                     kFix},
        HashCase{"OneSpace",
                 [](const std::string& good, const std::string&) {
                     std::string text = good;
                     text.erase(64, 1);
                     return text;
                 },
                 "La riga 1 del file degli hash '{dir}/foto.000.sha256' non è scritta come la "
                 "scrive sha256sum (lo SHA-256 in 64 cifre esadecimali, due spazi e il nome del "
                 "file)." +
                     kFix},
        HashCase{"LineTwice",
                 [](const std::string& good, const std::string&) {
                     return good + good.substr(0, good.find('\n') + 1);
                 },
                 "Il file degli hash '{dir}/foto.000.sha256' ha due righe per 'foto.000'." + kFix},
        // A set renamed with one common stem, its hash file alike: the lines
        // keep the old names and go with the parts by their number.
        HashCase{"RenamedSet",
                 [](const std::string& good, const std::string&) {
                     std::string text = good;
                     for (std::size_t at; (at = text.find("  foto.")) != std::string::npos;)
                         text.replace(at, 7, "  vecchio_");
                     return text;
                 },
                 std::nullopt},
        // Another split's hash file, under this set's name: its lines are
        // matched by number, and the set's third part has none.
        HashCase{"AnotherSetsNames",
                 [](const std::string&, const std::string&) {
                     return Hex("1") + "  vacanze.000\n" + Hex("2") + "  vacanze.001\n";
                 },
                 "Nel file degli hash '{dir}/foto.000.sha256' manca la riga della parte "
                 "'{dir}/foto.002'." +
                     kFix},
        HashCase{
            "NoPartLine",
            [](const std::string&, const std::string&) { return Hex("1") + "  vacanze.txt\n"; },
            "Il file degli hash '{dir}/foto.000.sha256' non nomina nessuna parte di questa "
            "suddivisione: appartiene a un'altra." +
                kFix},
        // Lines under two stems, neither the set's: the fewer are foreign.
        HashCase{"TwoStems",
                 [](const std::string& good, const std::string&) {
                     std::string text = good;
                     for (std::size_t at; (at = text.find("  foto.")) != std::string::npos;)
                         text.replace(at, 7, "  vecchio_");
                     return text + Hex("x") + "  altro.001\n";
                 },
                 "Il file degli hash '{dir}/foto.000.sha256' nomina 'altro.001', che non è né una "
                 "parte di questa suddivisione né il file ricomposto: forse appartiene a un'altra "
                 "suddivisione." +
                     kFix},
        HashCase{"AnotherSplitOfTheSameName",
                 [](const std::string&, const std::string&) {
                     return Hex("1") + "  foto.000\n" + Hex("2") + "  foto.001\n" + Hex("3") +
                            "  foto.002\n" + Hex("4") + "  foto.zip\n";
                 },
                 "Il file '{dir}/foto.000' è danneggiato! Il suo SHA-256 non è quello scritto in "
                 "'{dir}/foto.000.sha256'.",
                 MbStyle::Ok}),
    [](const auto& info) { return std::string(info.param.name); });

// The splitter's hash file, for a name sha256sum must escape too: sha256sum
// accepts it, and the join goes through it.
TEST_F(HashJoinTest, SplitWithHashesWritesWhatSha256sumChecks) {
    struct Case {
        const char* name;
        std::int64_t length;
        std::int64_t partKb;
        long lines;
    };
    const Case cases[] = {
        {"foto.zip", 3 * 16384 - 5, 16,
         5},  // a header-only part past the count: 4 parts and the file
        {"con\\barra.zip", 3 * 16384 - 5, 16, 5},
        // Parts cut inside the copy's runs, and more runs than the hashing
        // may trail the copy by.
        {"grande.zip", (std::int64_t{9} << 20) + 12345, 1440, 8},
    };
    for (const Case& c : cases) {
        const char* name = c.name;
        SCOPED_TRACE(name);
        for (const std::string& old : Names())
            fsys::remove(Path(old));
        const std::string data = PatternBytes(static_cast<std::size_t>(c.length), 6);
        WriteFile(Path(name), data);
        ASSERT_TRUE(Succeeded(SplitOn(ui, Path(name), c.partKb, true)));
        const std::string stem = Path(name).substr(0, Path(name).size() - 3);
        const std::string hashes = ReadFile(HashFilePath(stem + "000"));
        EXPECT_EQ(std::count(hashes.begin(), hashes.end(), '\n'), c.lines);
        const std::string check =
            "cd '" + dir.path() + "' && sha256sum -c --quiet '" + NameOf(stem) + "000.sha256'";
        EXPECT_EQ(std::system(check.c_str()), 0) << hashes;
        fsys::remove(Path(name));
        EXPECT_EQ(std::system((check + " --ignore-missing").c_str()), 0);
        ui.Reset();
        ASSERT_TRUE(Succeeded(JoinOn(ui, stem + "000")));
        EXPECT_TRUE(ReadFile(Path(name)) == data);
        EXPECT_TRUE(VerifySet(ui, stem + "000").good);
    }
}

// The parts are hashed while the copy goes on, so a damaged part may be found
// only after later parts were read: it is still the failure told, before a
// later part's own, and what was joined is not kept (it holds the damage).
TEST_F(HashJoinTest, ADamagedPartIsToldBeforeALaterFailure) {
    struct Case {
        const char* name;
        // What goes wrong after the damaged part, with the last part's path.
        std::function<void(const std::string& last)> later;
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) {}},
        {"the last part missing", [](const std::string& last) { fsys::remove(last); }},
        {"the last part out of order",
         [](const std::string& last) { WriteFile(last, HeaderText(1, 3, "zip") + kC); }},
    };
    // Parts of several runs of the copy, which the hashing trails: the copy
    // reaches the later failure before the hashing reaches the damage in the
    // part before it.
    const std::string first = HeaderText(0, 3, "zip") + PatternBytes(6 << 20, 4);
    std::string second = HeaderText(1, 3, "zip") + PatternBytes(6 << 20, 5);
    WriteFile(Path("foto.000"), first);
    WriteFile(Path("foto.001"), second);
    WriteFile(Path("foto.002"), HeaderText(2, 3, "zip") + kC);
    const std::string lines = GoodLines();
    second[second.size() - 100] ^= 0x10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.Reset();
        fsys::remove(Path("foto.zip"));
        WriteFile(Path("foto.001"), second);
        WriteFile(Path("foto.002"), HeaderText(2, 3, "zip") + kC);
        WriteFile(HashPath(), lines);
        c.later(Path("foto.002"));

        const Outcome outcome = JoinOn(ui, Path("foto.000"));

        ASSERT_EQ(outcome.kind(), Outcome::Kind::Refused);
        EXPECT_EQ(outcome.prompt(), DamagedPartText(Path("foto.001"), HashPath()));
        EXPECT_FALSE(fsys::exists(Path("foto.zip")));
        // No joined file, hidden or named: only the set.
        for (const std::string& name : Names())
            EXPECT_EQ(name.rfind("foto.0", 0), 0u) << name;
    }
}

// Without a hash file the check reads a header and a length per part and no
// payload, whatever their size.
TEST_F(HashJoinTest, VerifyWithoutHashesReadsOnlyHeaders) {
    WriteParts();
    const SetReport report = VerifySet(ui, Path("foto.000"));
    EXPECT_TRUE(report.good);
    EXPECT_FALSE(report.hashed);
    EXPECT_EQ(report.joinedSize, 40000);
    // The first part twice (its header as the first, then as a part), then one
    // read of 16 bytes for each other part.
    EXPECT_EQ(fs.Calls(Ops(FsOp::Read)), 4);
    EXPECT_EQ(fs.Calls(Ops(FsOp::Write)), 0);
    for (const FsCall& call : fs.Log())
        EXPECT_FALSE(call.writing) << call.path;
}

}  // namespace
}  // namespace fettafile::testing
