#pragma once
// The browser version of a game: a folder any static web server can serve.
#include <filesystem>
#include <string>

// Where the player compiled to WebAssembly lies (engine.js, engine.wasm and the page
// template index.html): $VRW_WEB_PLAYER if set, else the web build of this source tree.
std::filesystem::path WebPlayerDir();

// Writes OUT/index.html, OUT/engine.js, OUT/engine.wasm and the package (under its own name
// when that is a plain file name, else as game.vrw). Returns "" or what went wrong.
std::string ExportWeb(const std::filesystem::path& package, const std::filesystem::path& out,
                      const std::filesystem::path& playerDir);
