/*
 * Builds the fixed corpus the codec benchmarks and the comparison script share: prose, a world in
 * XML, a 24-bit bitmap, an executable-like binary, random bytes, a TGA texture and a 20,000-object
 * world document. Each generator that draws numbers seeds its own TRandom, so its bytes depend
 * only on that seed and not on which file was made first. MakeCorpus pairs each result with its
 * file name, and WriteCorpus writes those same bytes into a folder.
 */
#include "bench/LhaCorpus.h"

#include "bench/BenchScene.h"
#include "common/Stream.h"
#include "tools/gen/GameDocuments.h"
#include "tools/gen/ImageWriter.h"
#include "tools/gen/Textures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace {

// SplitMix64: small, fast and the same everywhere.
class TRandom {
public:
    // Each generator passes a different seed, so no two corpus files share a number sequence.
    explicit TRandom(uint64_t seed) : State(seed) {}
    // State moves by the same increment on every call and the mixing steps only transform a copy,
    // so the nth output depends only on the seed and n.
    uint64_t Next() {
        uint64_t z = (State += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // 0..n-1
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
    // Shifting right by 11 leaves 53 bits, and the divisor is one past their largest value, so the
    // result lies in [0, 1) and never reaches 1.
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

private:
    // The only state is this counter; each output is derived from it, not stored.
    uint64_t State;
};

// The prose the text generator learns its word pairs from.
const char* const SeedProse =
    "The old lighthouse stood at the end of the causeway, and when the tide came in it was "
    "cut off from the village for half of every day. Nobody had kept the lamp for years. The "
    "keeper had gone away one winter and never come back, and his door was still locked, though "
    "the windows on the seaward side had long since lost their glass. Children were told to "
    "stay away from it, which meant that every child in the village had been inside at least "
    "once. They said that the stairs went round and round for longer than the tower was tall, "
    "and that if you counted the steps on the way up you would get a different number on the way "
    "down. Martha did not believe any of it. She was twelve, she had a brass key that she had "
    "found in the sand below the sea wall, and she meant to find out what it opened. She waited "
    "for the water to go out on a grey morning in March, when the fishing boats were still in "
    "the harbour and her mother was busy with the bread. The causeway was slippery with weed. "
    "Gulls watched her from the rocks as she went, and once a seal lifted its head out of the "
    "water and looked at her for a long moment before it sank again without a sound. At the foot "
    "of the tower she stopped. The door was heavier than she remembered, painted a green that "
    "had faded almost to grey, and the lock was set low, as if it had been made for someone "
    "much smaller than a grown man. The key turned at the second try. Inside it was colder than "
    "outside, and it smelled of salt and old paper. A table stood against the wall with a lamp on "
    "it, and beside the lamp lay a book with a cloth cover, its pages swollen by the damp. She "
    "opened it carefully. The first pages were lists of ships and the times they had passed, "
    "written in a small and careful hand. Then the lists stopped, and the writing changed. The "
    "keeper had begun to write about the stairs. He wrote that he had climbed them every night "
    "for thirty years, and that in all that time he had never once reached the top by the same "
    "number of steps. Some nights there were a hundred and four. Some nights there were more "
    "than two hundred, and on those nights the lamp room, when he came to it, was not quite the "
    "room he knew. The window looked out on a different sea. Once he had seen a ship there with "
    "sails the colour of rust, and a man on its deck had raised a hand to him. Martha closed the "
    "book and looked at the stairs. They went up into the dark, turning to the left, and she could "
    "hear the wind somewhere far above. She put the book in her bag, took the lamp from the "
    "table, and began to climb, counting out loud as she went, so that she would know, at least, "
    "how many steps it took to reach whatever was waiting at the top. By the time she had "
    "counted to fifty the sound of the sea had grown faint, and by a hundred it had stopped "
    "altogether. The walls were dry here. There were marks scratched into the stone beside the "
    "steps, rows of short lines in groups of five, and she understood that the keeper had kept "
    "his own count, night after night, until the wall was grey with them. At a hundred and "
    "thirty she came to a landing she had not expected, with a small round window and a wooden "
    "chair, and on the chair sat a coat that she knew at once had been his. In its pocket was a "
    "second key, smaller than the first, and a note that said only: for the room above, if you "
    "get there before the tide. ";

// Copies the characters as they are, with no terminating zero byte.
std::vector<uint8_t> ToBytes(const std::string& s) {
    return {s.begin(), s.end()};
}

} // namespace

// Splitting on whitespace keeps punctuation on its word, so "day." and "day" are different states
// of the walk. A word that occurs several times gets one follower per occurrence, so frequent
// pairs are chosen more often.
std::vector<uint8_t> MakeCorpusText() {
    // Word pairs of the seed prose; the walk through them keeps the seed's words, spelling and
    // punctuation while the sentences themselves are new.
    std::vector<std::string> words;
    std::istringstream seed(SeedProse);
    for (std::string w; seed >> w;) words.push_back(w);
    std::map<std::string, std::vector<std::string>> follow;
    for (size_t k = 0; k + 1 < words.size(); ++k) follow[words[k]].push_back(words[k + 1]);
    // The last word "tide." occurs nowhere else with its period, so without this wrap it would
    // have no follower and the walk would index an empty list; every word now has at least one.
    follow[words.back()].push_back(words.front());

    TRandom rnd(1);
    std::string text, line;
    std::string word = words.front();
    int sentences = 0;
    // Stops once the text reaches 256 KiB; the unfinished line is added after the loop.
    while (text.size() < 256 * 1024) {
        // A line is flushed when adding a space and the word would pass 72 characters: a
        // 68-character line and "keeper" give 68 + 6 + 1 = 75, so "keeper" starts the next line. A
        // word that alone is longer still gets a line of its own.
        if (line.size() + word.size() + 1 > 72) {
            text += line + "\n";
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        // Tested on the word just placed, before it is replaced by its follower; only a trailing
        // period counts as a sentence end.
        bool endOfSentence = word.back() == '.';
        const auto& next = follow[word];
        word = next[rnd.Below(static_cast<uint32_t>(next.size()))];
        // The && means the count grows and a modulus is drawn only at sentence ends; the modulus
        // is drawn anew each time from 4 to 8. With 12 sentences and a draw of 2, 12 % 6 == 0 ends
        // the paragraph.
        if (endOfSentence && ++sentences % (4 + rnd.Below(5)) == 0) {
            // A paragraph ends here.
            text += line + "\n\n";
            line.clear();
        }
    }
    // The text always ends with a newline; after a paragraph break the line is empty and only "\n"
    // is added.
    text += line + "\n";
    return ToBytes(text);
}

// Lines end in CRLF and are indented two spaces per depth, so the file has the long repeated runs
// of indentation and tags that hand-written XML has.
std::vector<uint8_t> MakeCorpusXml() {
    static const char* const types[] = {"Cube",  "Sphere", "Cylinder", "Plane",
                                        "Model", "Light",  "Sound",    "Trigger"};
    static const char* const textures[] = {"stone.bmp", "wood.bmp",  "grass.bmp",
                                           "metal.bmp", "water.bmp", "brick.bmp"};
    static const char* const scripts[] = {"",         "OpenDoor", "PlaySound",
                                          "ShowText", "GiveItem", "Teleport"};
    TRandom rnd(2);
    // A value drawn in [lo, hi) is printed with the given decimals; with 0 decimals it is rounded
    // first. Unit 0.25 in number(-50, 50, 1) gives "-25.0".
    auto number = [&](double lo, double hi, int decimals) {
        char buf[32];
        double v = lo + (hi - lo) * rnd.Unit();
        std::snprintf(buf, sizeof buf, "%.*f", decimals, decimals == 0 ? std::round(v) : v);
        return std::string(buf);
    };
    std::string s;
    auto put = [&](int depth, const std::string& text) {
        s.append(static_cast<size_t>(2 * depth), ' ');
        s += text;
        s += "\r\n";
    };
    auto leaf = [&](int depth, const std::string& name, const std::string& value) {
        put(depth, "<" + name + ">" + value + "</" + name + ">");
    };
    // Draws x, y and z in that order, each its own number.
    auto vec3 = [&](int depth, const std::string& name, double lo, double hi, int decimals) {
        put(depth, "<" + name + ">");
        leaf(depth + 1, "x", number(lo, hi, decimals));
        leaf(depth + 1, "y", number(lo, hi, decimals));
        leaf(depth + 1, "z", number(lo, hi, decimals));
        put(depth, "</" + name + ">");
    };
    put(0, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    put(0, "<world>");
    leaf(1, "name", "Lighthouse");
    leaf(1, "start", "room1");
    // Names are numbered per type ("cubenr1", "cubenr2") while id counts every object, so a name's
    // number and its id usually differ.
    std::map<std::string, int> counts;
    // The size is checked before each object, so the last object takes the file a little past 200
    // KiB before the closing tag.
    for (int id = 1; s.size() < 200 * 1024; ++id) {
        const char* type = types[rnd.Below(8)];
        std::string name = type;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        name += "nr" + std::to_string(++counts[type]);
        put(1, "<object>");
        leaf(2, "id", std::to_string(id));
        leaf(2, "name", name);
        leaf(2, "type", type);
        vec3(2, "position", -50, 50, 1);
        vec3(2, "rotation", 0, 359, 0);
        put(2, "<scale>");
        leaf(3, "x", "1.0");
        // About one object in four has a y scale other than 1.0.
        leaf(3, "y", rnd.Below(4) == 0 ? number(0.5, 4, 1) : "1.0");
        leaf(3, "z", "1.0");
        put(2, "</scale>");
        leaf(2, "texture", textures[rnd.Below(6)]);
        // About one object in eight is invisible and about one in three is not solid.
        leaf(2, "visible", rnd.Below(8) ? "true" : "false");
        leaf(2, "solid", rnd.Below(3) ? "true" : "false");
        // The empty script, one draw in six, leaves the object with no event element.
        const char* script = scripts[rnd.Below(6)];
        if (*script) {
            put(2, "<event>");
            leaf(3, "trigger", rnd.Below(2) ? "OnClick" : "OnEnter");
            leaf(3, "action", script);
            // Draws from 1 to id, so the target is this object or one written before it.
            leaf(3, "target", std::to_string(1 + rnd.Below(static_cast<uint32_t>(id))));
            put(2, "</event>");
        }
        put(1, "</object>");
    }
    put(0, "</world>");
    return ToBytes(s);
}

// A 256 by 256 bitmap of 3 bytes per pixel; 768-byte rows are already a multiple of 4, so no row
// padding follows them. Header fields not written here keep the zero the vector was filled with.
std::vector<uint8_t> MakeCorpusImage() {
    constexpr int w = 256, h = 256, rowBytes = w * 3;
    constexpr uint32_t pixelOffset = 54, imageSize = rowBytes * h;
    std::vector<uint8_t> b(pixelOffset + imageSize, 0);
    // Little-endian writers: u32 writes its low half at the offset and its high half two bytes
    // later.
    auto u16 = [&](size_t at, uint32_t v) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto u32 = [&](size_t at, uint32_t v) {
        u16(at, v & 0xffff);
        u16(at + 2, v >> 16);
    };
    b[0] = 'B';
    b[1] = 'M';
    u32(2, pixelOffset + imageSize);
    u32(10, pixelOffset);
    u32(14, 40);
    u32(18, w);
    u32(22, h);
    u16(26, 1);
    u16(28, 24);
    u32(34, imageSize);
    u32(38, 2835);
    u32(42, 2835);
    TRandom rnd(3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A sky-to-ground gradient, a soft sun and a dark disc, with sensor noise.
            double sky = 1.0 - y / double(h);
            double r = 60 + 150 * sky, g = 90 + 120 * sky, bl = 140 + 100 * sky;
            double sun = std::exp(-((x - 190.0) * (x - 190.0) + (y - 60.0) * (y - 60.0)) / 800.0);
            r += 120 * sun;
            g += 100 * sun;
            // A disc of radius 40 around (80, 170) darkens all three channels, each by its own
            // factor.
            if ((x - 80) * (x - 80) + (y - 170) * (y - 170) < 40 * 40)
                r *= 0.4, g *= 0.45, bl *= 0.5;
            // Channels are stored blue, green, red, the order the image's pixels take.
            double px[3] = {bl, g, r};
            for (int c = 0; c < 3; ++c) {
                // Noise from -3 to +3 is added before clamping; near the sun at the top, red
                // reaches 210 + 120 = 330 and is clamped to 255.
                double v = px[c] + static_cast<int>(rnd.Below(7)) - 3;
                b[pixelOffset + y * rowBytes + x * 3 + c] =
                    static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
            }
        }
    }
    return b;
}

// Sections are appended until the size reaches each threshold: header padded to 4 KiB, code to 320
// KiB, strings to 400 KiB, pointer tables to 448 KiB, symbol records to 512 KiB. The final resize
// cuts whatever the last symbol record wrote past 512 KiB.
std::vector<uint8_t> MakeCorpusBinary() {
    TRandom rnd(4);
    std::vector<uint8_t> b;
    auto byte = [&](uint32_t v) { b.push_back(static_cast<uint8_t>(v)); };
    auto bytes = [&](std::initializer_list<uint32_t> list) {
        for (uint32_t v : list) byte(v);
    };
    auto le32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) byte(v >> (8 * k));
    };
    auto le64 = [&](uint64_t v) {
        for (int k = 0; k < 8; ++k) byte(static_cast<uint32_t>(v >> (8 * k)));
    };
    // A header in the manner of ELF, then zero padding to the first page.
    bytes({0x7f, 'E', 'L', 'F', 2, 1, 1, 0});
    while (b.size() < 64) byte(rnd.Below(4) ? 0 : rnd.Below(256));
    b.resize(4096, 0);

    // Code: functions built from the instruction forms compilers emit most.
    constexpr size_t codeEnd = 320 * 1024;
    // Start offsets of the functions written so far; calls and the pointer and symbol tables below
    // pick their targets from it.
    std::vector<uint32_t> functions;
    static const uint8_t regs[] = {0x45, 0x4d, 0x55, 0x5d, 0x75, 0x7d};
    while (b.size() < codeEnd) {
        functions.push_back(static_cast<uint32_t>(b.size()));
        bytes({0x55, 0x48, 0x89, 0xe5});
        if (rnd.Below(2)) bytes({0x48, 0x83, 0xec, 8u * (1 + rnd.Below(8))});
        int body = 5 + static_cast<int>(rnd.Below(40));
        for (int k = 0; k < body; ++k) {
            // One byte between 0xc0 and 0xf8 in steps of 8: a draw of 0 gives 0x100 - 8 = 0xf8.
            uint32_t disp = 0x100 - 8 * (1 + rnd.Below(8));
            switch (rnd.Below(12)) {
            case 0:
                bytes({0x48, 0x8b, regs[rnd.Below(6)], disp});
                break;
            case 1:
                bytes({0x48, 0x89, regs[rnd.Below(6)], disp});
                break;
            case 2:
                // Three immediates in four are below 64, the rest below 65536.
                byte(0xb8 + rnd.Below(8)), le32(rnd.Below(4) ? rnd.Below(64) : rnd.Below(65536));
                break;
            case 3: {
                // The current function was pushed at its start, so the list is never empty here.
                // The offset is counted from the end of the four-byte field; for an earlier target
                // it wraps around as unsigned arithmetic.
                uint32_t target = functions[rnd.Below(static_cast<uint32_t>(functions.size()))];
                byte(0xe8), le32(target - static_cast<uint32_t>(b.size()) - 4);
                break;
            }
            case 4:
                bytes({0x48, 0x8d, 0x3d}),
                    le32(0x50000 + 16 * rnd.Below(2048) - static_cast<uint32_t>(b.size()));
                break;
            case 5:
                bytes({0x83, 0xf8, rnd.Below(16), 0x74 + rnd.Below(2), 4 + rnd.Below(40)});
                break;
            case 6:
                bytes({0x48, 0x01 + 0x28 * rnd.Below(2), 0xc0 + rnd.Below(64)});
                break;
            case 7:
                bytes({0x31, 0xc0});
                break;
            case 8:
                bytes({0xf3, 0x0f, 0x10 + rnd.Below(2), regs[rnd.Below(6)], disp});
                break;
            case 9:
                bytes({0x84, 0xc0, 0x0f, 0x84}), le32(rnd.Below(512));
                break;
            case 10:
                bytes({0x48, 0x8b, 0x05}),
                    le32(0x60000 + 8 * rnd.Below(512) - static_cast<uint32_t>(b.size()));
                break;
            default:
                bytes({0x89, 0xc7 + rnd.Below(8)});
                break;
            }
        }
        if (rnd.Below(2))
            bytes({0xc9, 0xc3});
        else
            bytes({0x5d, 0xc3});
        // Functions start on 16-byte boundaries.
        static const uint8_t nop[] = {0x66, 0x2e, 0x0f, 0x1f, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00};
        // Pads to the next multiple of 16: at offset 1,037, 1037 % 16 = 13 gives 3 bytes, the
        // first two from the nop table and the last the single byte. At an offset already aligned
        // nothing is added.
        size_t pad = (16 - b.size() % 16) % 16;
        for (size_t k = 0; k < pad; ++k) b.push_back(k < pad - 1 ? nop[k % 10] : 0x90);
    }

    // Read-only strings: identifiers and messages.
    static const char* const parts[] = {
        "Get",   "Set",  "Load", "Save",   "World", "Object",   "Name", "Texture", "Sound", "Event",
        "Scene", "Item", "Door", "Stream", "Error", "Position", "Init", "Free",    "Draw"};
    std::vector<uint32_t> strings;
    // About a third of the strings begin with "Cannot "; no part begins with 'C', so only those
    // strings get the quoted format suffix. Each ends with a zero byte, and its start is kept for
    // the tables that follow.
    while (b.size() < 400 * 1024) {
        strings.push_back(static_cast<uint32_t>(b.size()));
        int n = 2 + static_cast<int>(rnd.Below(3));
        std::string s = rnd.Below(3) == 0 ? "Cannot " : "";
        for (int k = 0; k < n; ++k) s += parts[rnd.Below(19)];
        if (s[0] == 'C') s += " \"%s\".";
        for (char c : s) byte(static_cast<uint8_t>(c));
        byte(0);
    }
    // Pointer tables into the code and the strings.
    while (b.size() < 448 * 1024) {
        // Each 8-byte entry is the base plus a function or string offset, each chosen in half of
        // the draws.
        uint64_t base = 0x400000;
        if (rnd.Below(2))
            le64(base + functions[rnd.Below(static_cast<uint32_t>(functions.size()))]);
        else
            le64(base + strings[rnd.Below(static_cast<uint32_t>(strings.size()))]);
    }
    // A symbol table: name offset, type, section, value, size.
    while (b.size() < 512 * 1024) {
        // Each record is 24 bytes: a 4-byte name offset relative to the first string, four fixed
        // bytes, then two 8-byte values.
        le32(static_cast<uint32_t>(strings[rnd.Below(static_cast<uint32_t>(strings.size()))] -
                                   strings[0]));
        bytes({0x12, 0, 0x0e, 0});
        le64(0x400000 + functions[rnd.Below(static_cast<uint32_t>(functions.size()))]);
        le64(16 + 16 * rnd.Below(64));
    }
    // Trims the part of the last record that passed 512 KiB, so the file is always exactly 524,288
    // bytes.
    b.resize(512 * 1024);
    return b;
}

// The top byte of each output, 131,072 of them, gives data the codec cannot shrink.
std::vector<uint8_t> MakeCorpusRandom() {
    TRandom rnd(5);
    std::vector<uint8_t> b(128 * 1024);
    for (uint8_t& v : b) v = static_cast<uint8_t>(rnd.Next() >> 56);
    return b;
}

std::vector<uint8_t> MakeCorpusTga() {
    return EncodeTga(BrickTexture(512), 24, false);
}

// Items 2 to 20,001 follow the scene's light, which is item 1. Positions lie on a 0.05 grid, x and
// z within ±200 and y within ±10; turns are multiples of 15 degrees from -180 to 180. The bytes
// returned are the world entry that GameEntries makes for world 1, or an empty vector if no entry
// has that name.
std::vector<uint8_t> MakeCorpusLargeWorld() {
    static const char* const types[] = {ItemType::Cube, ItemType::Plane, ItemType::Pyramid,
                                        ItemType::Cylinder, ItemType::Trigger};
    static const char* const bitmaps[] = {"brick.tga", "crate.tga", "grass.tga", "metal.tga",
                                          "tile.tga"};
    TRandom rnd(6);
    // Placed by hand in the editor: positions and angles on a coarse grid of its steps.
    auto coordinate = [&](int steps) {
        // A whole number from -steps to steps, each equally likely: coordinate(12) gives -12 to
        // 12.
        return static_cast<int>(rnd.Below(2 * static_cast<uint32_t>(steps) + 1)) - steps;
    };
    TScene scene = LitBenchScene("Town");
    for (int id = 2; id <= 20001; ++id) {
        TWorldItem item;
        item.Id = id;
        item.Type = types[rnd.Below(5)];
        item.Name = std::string(item.Type) + "nr" + std::to_string(id);
        for (char& c : item.Name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        item.Position = {coordinate(4000) * 0.05, coordinate(200) * 0.05,
                         coordinate(4000) * 0.05};
        item.Rotate = TXyz{0, 15.0 * coordinate(12), 0};
        // Scales in steps of 0.5: x and z from 1 to 4.5, y from 1 to 2.5.
        item.Scale = TXyz{1 + 0.5 * rnd.Below(8), 1 + 0.5 * rnd.Below(4), 1 + 0.5 * rnd.Below(8)};
        // Two items in three get a texture.
        if (rnd.Below(3)) item.Texture = TTextureRef{bitmaps[rnd.Below(5)], 1, 1};
        TMaterial m;
        m.Diffuse = {static_cast<int>(rnd.Below(256)), static_cast<int>(rnd.Below(256)),
                     static_cast<int>(rnd.Below(256)), 255};
        // Shininess is 0, 32, 64 or 96.
        m.Shininess = static_cast<int>(rnd.Below(4)) * 32;
        item.Color = m;
        item.Collideable = rnd.Below(2) != 0;
        item.Walkable = rnd.Below(4) == 0;
        item.Visible = rnd.Below(16) != 0;
        if (rnd.Below(20) == 0) item.Sound = "drip.wav";
        scene.Items.push_back(std::move(item));
    }
    TGame game;
    game.Scenes.push_back(std::move(scene));
    for (TEntry& e : GameEntries(game))
        if (e.Name == WorldEntryName(1)) return std::move(e.Data);
    return {};
}

// The order here is the order in which LhaBench registers its benchmarks; the names are the file
// names WriteCorpus writes.
std::vector<TCorpusFile> MakeCorpus() {
    return {{"text.txt", MakeCorpusText()},
            {"world.xml", MakeCorpusXml()},
            {"image.bmp", MakeCorpusImage()},
            {"binary.exe", MakeCorpusBinary()},
            {"random.bin", MakeCorpusRandom()},
            {"texture.tga", MakeCorpusTga()},
            {"world20k.xml", MakeCorpusLargeWorld()}};
}

// Regenerates every file on each call and writes each as folder + "/" + name.
void WriteCorpus(const std::string& folder) {
    for (const TCorpusFile& f : MakeCorpus()) WriteFileBytes(folder + "/" + f.Name, f.Bytes);
}
