// Draws the editor's screens as the documentation's pictures, or checks that the pictures
// there are still what the editor draws.
//
// Usage: screen_pictures write FOLDER | screen_pictures check FOLDER

#include <filesystem>
#include <iostream>
#include <string_view>

#include "pictures/screen_picture.h"

int main(int argc, char** argv)
{
    if (argc != 3 || (std::string_view(argv[1]) != "write" && std::string_view(argv[1]) != "check")) {
        std::cerr << "usage: screen_pictures write|check FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::absolute(argv[2]);
    if (std::string_view(argv[1]) == "write") {
        write_pictures(folder);
        return 0;
    }
    if (pictures_match(folder, std::cerr)) return 0;
    std::cerr << "tests/pictures/update-pictures draws them anew\n";
    return 1;
}
