// What creating files costs a Windows program by itself: creates COUNT new
// files of 16 bytes in FOLDER, one after the other, then looks for COUNT
// names that are not there, as a split of COUNT parts does, and writes the
// seconds of each to OUTPUT (Wine's programs write through files). Run by
// bench/run-engine under Wine, beside the Windows split.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

std::wstring Name(const std::wstring& folder, const wchar_t* stem, int index) {
    wchar_t digits[16];
    std::swprintf(digits, 16, L"%03d", index);
    return folder + L"\\" + stem + L"." + digits;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "uso: fettafile_bench_wine_files CARTELLA NUMERO USCITA\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    const int count = std::wcstol(argv[2], nullptr, 10);
    LARGE_INTEGER start, created, probed;
    ::QueryPerformanceCounter(&start);
    for (int i = 0; i < count; ++i) {
        HANDLE file =
            ::CreateFileW(Name(folder, L"file", i).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 1;
        DWORD written = 0;
        ::WriteFile(file, "0123456789abcdef", 16, &written, nullptr);
        ::CloseHandle(file);
    }
    ::QueryPerformanceCounter(&created);
    for (int i = 0; i < count; ++i) {
        HANDLE file = ::CreateFileW(Name(folder, L"manca", i).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
    }
    ::QueryPerformanceCounter(&probed);
    FILE* output = _wfopen(argv[3], L"w");
    if (!output)
        return 1;
    std::fprintf(output, "%.4f %.4f\n", Seconds(start, created), Seconds(created, probed));
    return std::fclose(output) == 0 ? 0 : 1;
}
