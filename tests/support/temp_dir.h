#pragma once
// A fresh temporary directory made the current one for a test, since the data files live
// in the current directory; removed with everything in it afterwards.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <unistd.h>

class TempDir {
public:
    TempDir()
    {
        std::string name = (std::filesystem::temp_directory_path() / "tornavex-test-XXXXXX").string();
        path_ = ::mkdtemp(name.data());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempDir()
    {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

inline std::string file_bytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& name, std::string_view bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool file_exists(const std::string& name) { return std::filesystem::exists(name); }

// A 60-byte puzzle record as the file holds it, written out by hand for the tests.
inline std::string record(std::string category, std::string puzzle)
{
    category.resize(20, ' ');
    puzzle.resize(40, ' ');
    return category + puzzle;
}

// Puzzle n of a test file: category "CAT n", puzzle "PUZZLE n".
inline std::string numbered_category(int n) { return "CAT " + std::to_string(n); }
inline std::string numbered_puzzle(int n) { return "PUZZLE " + std::to_string(n); }
inline std::string numbered_record(int n) { return record(numbered_category(n), numbered_puzzle(n)); }

// Puzzles first to last, as the file holds them.
inline std::string numbered_records(int first, int last)
{
    std::string bytes;
    for (int n = first; n <= last; ++n) bytes += numbered_record(n);
    return bytes;
}
