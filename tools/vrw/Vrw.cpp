/*
 * Implements the vrw command line. RunVrw matches the first argument against the Commands table,
 * checks the argument count against that command's bounds, and runs the command with a TContext
 * that bundles the arguments and the three streams. Each command opens a package through
 * TDataFile, or builds one with TPackageBuilder or WritePackageFile, and reports failure by
 * throwing. RunVrw turns each kind of exception into one of the exit statuses the usage text
 * lists. File arguments go through ReadInput and WriteOutput, where - stands for the given
 * standard stream, so the tool can be driven entirely through the streams it is handed.
 */
#include "tools/vrw/Vrw.h"

#include "common/Errors.h"
#include "common/GameId.h"
#include "common/Stream.h"
#include "export/GameExport.h"
#include "package/DataFile.h"
#include "package/lha.h"
#include "tools/gen/GamePackage.h"
#include "tools/vrw/GameCheck.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <new>
#include <set>

namespace fs = std::filesystem;

namespace {

// Printed to standard output for --help and to the error stream when no command is given; the exit
// statuses listed at its end are the values RunVrw returns for each kind of exception.
const char* const Usage =
    "Usage: vrw COMMAND ARGUMENTS\n"
    "\n"
    "The package tool of the Mossgate kit. A package (.vrw) holds a game's documents and\n"
    "assets as compressed entries, each addressed by a folder and a name.\n"
    "\n"
    "Commands:\n"
    "  list PKG [FOLDER]          folder, name, stored and unpacked size of every entry\n"
    "  cat PKG FOLDER NAME        an entry's unpacked bytes to standard output\n"
    "  add PKG FOLDER NAME FILE   store FILE (- reads standard input) as an entry; a name\n"
    "                             that another entry holds in other letter case is refused\n"
    "  delete PKG FOLDER NAME     remove an entry\n"
    "  repair PKG                 drop a last entry cut short, or bytes after the last\n"
    "                             entry that are not one, and say what was dropped (a file\n"
    "                             that is not a package is left as it is)\n"
    "  unpack PKG DIR             write every entry to DIR/FOLDER/NAME\n"
    "  pack DIR PKG               build PKG from the files DIR/FOLDER/NAME\n"
    "  new PKG                    write a starter game (one scene, skin and font) to begin from\n"
    "  compress [--fast] IN OUT   compress a file into a codec stream (- for standard streams);\n"
    "                             --fast trades a little size for several times the speed\n"
    "  expand IN OUT              expand a codec stream into a file\n"
    "  xml FILE                   read a document (- for standard input) and write it back\n"
    "                             as the kit writes documents, or print the reader's error\n"
    "  check [--json] PKG         read every entry and parse every document, decode every\n"
    "                             image, mesh and sound as the player does; then check the\n"
    "                             game as a whole: references to scenes, worlds, items,\n"
    "                             events and assets that lead nowhere (errors), and events,\n"
    "                             items and actions a player can never reach (warnings).\n"
    "                             --json prints one JSON object per finding\n"
    "\n"
    "Options: --help, --version\n"
    "Exit status: 0 success, 1 entry not found, 2 bad usage or damaged input,\n"
    "3 a file could not be read or written.\n";

// VRW_VERSION is a string literal macro joined to the text at compile time, so the version cannot
// change at run time.
const char* const Version = "vrw (Mossgate) " VRW_VERSION "\n";

// Raised for a wrong command line; the message says what is wrong.
class EUsage : public EVrwError {
public:
    using EVrwError::EVrwError;
};

// Raised when the entry a command names is not in the package.
class ENotFound : public EVrwError {
public:
    using EVrwError::EVrwError;
};

// Holds references only, so a context must not outlive the argument vector and streams RunVrw was
// given. Args[0] is the command name, and operands start at Args[1].
struct TContext {
    const std::vector<std::string>& Args;
    std::istream& In;
    std::ostream& Out;
    std::ostream& Err;
};

// Used only inside messages; nothing is escaped, so a name holding a quote prints as it stands.
std::string Quoted(const std::string& folder, const std::string& name) {
    return "\"" + folder + "/" + name + "\"";
}

// One key per entry the store tells apart.
std::string EntryKey(const std::string& folder, const std::string& name) {
    // The zero byte keeps folder and name apart in the key: folder "ab" with name "c" and folder
    // "a" with name "bc" give different keys, where plain joining would give "abc" for both. Both
    // parts go through FoldEntryName, so names the store treats as one produce one key.
    return FoldEntryName(folder) + '\0' + FoldEntryName(name);
}

// A reading command must not create the package it was asked to read.
void RequirePackage(const std::string& path) {
    std::error_code ec;
    // With an error code, a path that cannot be examined counts as missing, so the command fails
    // here as bad usage instead of throwing later.
    if (!fs::is_regular_file(path, ec)) throw EUsage("no package file \"" + path + "\"");
}

// Reads a file (- is standard input) of at most limit bytes; a longer one (/dev/zero, say) is
// refused once limit bytes have been read.
std::vector<uint8_t> ReadInput(const std::string& path, std::istream& in,
                               int64_t limit = MaxEntrySize()) {
    // Stays empty for "-", and the loop then reads from the given stream instead of a file.
    std::unique_ptr<TFileStream> file;
    if (path != "-") file = std::make_unique<TFileStream>(path, TFileMode::OpenRead);
    std::vector<uint8_t> bytes;
    // Reads in 64 KiB pieces, so the limit is enforced without first asking the file for its size.
    std::vector<char> chunk(1 << 16);
    for (;;) {
        int64_t n = 0;
        if (file) {
            n = file->Read(chunk.data(), static_cast<int64_t>(chunk.size()));
        } else {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            // At the end of input, read sets failbit but gcount still reports the bytes of the
            // last partial chunk; the next pass reads 0 and the loop ends.
            n = in.gcount();
        }
        if (n <= 0) break;
        // The limit is checked before the chunk is kept, so exactly limit bytes are accepted and
        // limit + 1 bytes throw as soon as the chunk holding the extra byte arrives.
        if (static_cast<int64_t>(bytes.size()) + n > limit)
            throw EInvalidOperation("\"" + path + "\" holds more than " + std::to_string(limit) +
                                    " bytes, the most an entry can hold here");
        bytes.insert(bytes.end(), chunk.data(), chunk.data() + n);
    }
    return bytes;
}

// An entry named by a command must be one that unpack could write back: an empty name would
// stand for the folder's first entry, whatever its name.
void RequireEntryName(const std::string& folder, const std::string& name) {
    // Applies the same test Unpack and Pack apply, so any entry a command can name is one unpack
    // could write out.
    if (!IsSafeEntryFileName(folder) || !IsSafeEntryFileName(name))
        throw EUsage("entry " + Quoted(folder, name) +
                     ": folder and name must each be 1 to 36 characters without '/', '\\', "
                     "zero bytes, \".\" or \"..\"");
}

void WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, std::ostream& out) {
    // "-" writes to the given stream, so cat, compress, expand and xml can stream binary data to
    // standard output.
    if (path != "-") {
        WriteFileBytes(path, bytes);
        return;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Flushed at once, so the caller's stream holds all the bytes before the command returns.
    out.flush();
}

int List(TContext& c) {
    RequirePackage(c.Args[1]);
    TDataFile package(c.Args[1]);
    // With a third argument, only entries whose folder matches it under SameEntryName are listed.
    bool filtered = c.Args.size() == 3;
    for (const TEntryInfo& e : package.Entries()) {
        if (filtered && !SameEntryName(e.Folder, c.Args[2])) continue;
        c.Out << e.Folder << '\t' << e.Name << '\t' << e.StoredSize << '\t'
              << (e.UnpackedSize < 0 ? std::string("?") : std::to_string(e.UnpackedSize)) << '\n';
    }
    return VrwOk;
}

int Cat(TContext& c) {
    RequirePackage(c.Args[1]);
    RequireEntryName(c.Args[2], c.Args[3]);
    TDataFile package(c.Args[1]);
    TMemoryStream content;
    // A negative result from ReadEntry means the entry is absent; it becomes ENotFound, which
    // RunVrw maps to exit status 1.
    if (package.ReadEntry(c.Args[2], c.Args[3], content) < 0)
        throw ENotFound("no entry " + Quoted(c.Args[2], c.Args[3]) + " in \"" + c.Args[1] + "\"");
    WriteOutput("-", content.Data(), c.Out);
    return VrwOk;
}

int Add(TContext& c) {
    RequireEntryName(c.Args[2], c.Args[3]);
    // The input is read before the package is opened, so an unreadable or oversized file leaves
    // the package untouched. The size limit depends on the folder, through EntrySizeLimit.
    TMemoryStream content(ReadInput(c.Args[4], c.In, EntrySizeLimit(c.Args[2])));
    TDataFile package(c.Args[1]);
    // The entry must then read back as given, not be hidden by a same-named one.
    package.AddEntry(c.Args[2], c.Args[3], content);
    return VrwOk;
}

int Delete(TContext& c) {
    RequirePackage(c.Args[1]);
    // An entry that could not be unpacked is still one a hostile package may hold: only the
    // empty name, which stands for any entry, is refused.
    if (c.Args[2].empty() || c.Args[3].empty())
        throw EUsage("entry " + Quoted(c.Args[2], c.Args[3]) +
                     ": folder and name must not be empty");
    TDataFile package(c.Args[1]);
    // Checked before deleting, so an absent entry gives exit status 1 instead of a silent success.
    if (!package.EntryExists(c.Args[2], c.Args[3]))
        throw ENotFound("no entry " + Quoted(c.Args[2], c.Args[3]) + " in \"" + c.Args[1] + "\"");
    package.DeleteEntry(c.Args[2], c.Args[3]);
    return VrwOk;
}

int Repair(TContext& c) {
    RequirePackage(c.Args[1]);
    TDataFile package(c.Args[1]);
    // Each string Repair returns describes one dropped part; an empty result means the file was
    // left as it was.
    const std::vector<std::string> dropped = package.Repair();
    for (const std::string& line : dropped) c.Out << line << "\n";
    if (dropped.empty()) c.Out << "nothing to repair\n";
    return VrwOk;
}

int Unpack(TContext& c) {
    RequirePackage(c.Args[1]);
    const fs::path dir = c.Args[2];
    std::error_code ec;
    // The error code form counts an unreadable path as absent. Only a missing path or an existing
    // empty folder is accepted, so nothing already in DIR can be overwritten.
    if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec)))
        throw EUsage("\"" + dir.string() + "\" exists and is not an empty folder");
    TDataFile package(c.Args[1]);
    std::vector<TEntryInfo> entries = package.Entries();
    // Every name is checked before anything is written, so a hostile package writes nothing.
    for (const TEntryInfo& e : entries) {
        if (!IsSafeEntryFileName(e.Folder) || !IsSafeEntryFileName(e.Name))
            throw EDamagedData("entry " + Quoted(e.Folder, e.Name) +
                               " cannot be a file: names must be 1 to 36 characters without "
                               "'/', '\\\\', zero bytes, \".\" or \"..\"");
    }
    // Holds the EntryKey of each entry written so far; a later entry with the same key is the one
    // the store hides.
    std::set<std::string> seen;
    for (const TEntryInfo& e : entries) {
        // The store only ever sees the first of two entries with the same folder and name.
        if (!seen.insert(EntryKey(e.Folder, e.Name)).second) {
            c.Err << "vrw: skipped " << Quoted(e.Folder, e.Name)
                  << ": an earlier entry has the same folder and name\n";
            continue;
        }
        TMemoryStream content;
        package.ReadEntry(e.Folder, e.Name, content);
        // create_directories and WriteFileBytes may throw; RunVrw reports a filesystem_error with
        // exit status 3.
        fs::create_directories(dir / e.Folder);
        WriteFileBytes((dir / e.Folder / e.Name).string(), content.Data());
    }
    return VrwOk;
}

// Pack takes plain folders and files only: a link could lead anywhere on the system.
void RequirePlain(const fs::directory_entry& entry, bool folder) {
    const std::string path = entry.path().string();
    // Tested first because is_directory and is_regular_file follow links, so a link to a folder
    // would otherwise pass the checks that follow.
    if (entry.is_symlink())
        throw EUsage("\"" + path + "\" is a symbolic link; pack takes only plain " +
                     (folder ? "folders" : "files"));
    if (folder && !entry.is_directory())
        throw EUsage("\"" + path + "\" is not a folder: entries live in DIR/FOLDER/NAME");
    if (!folder && !entry.is_regular_file()) throw EUsage("\"" + path + "\" is not a file");
}

int Pack(TContext& c) {
    const fs::path dir = c.Args[1];
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw EUsage("no folder \"" + dir.string() + "\"");
    // Sorted, so that the same folder always gives the same package.
    std::map<std::string, std::vector<std::string>> files;
    // directory_iterator visits entries in no fixed order, which is why folders are gathered in
    // the map and names are sorted before anything is written.
    for (const auto& folder : fs::directory_iterator(dir)) {
        std::string f = folder.path().filename().string();
        RequirePlain(folder, true);
        if (!IsSafeEntryFileName(f))
            throw EUsage("folder name \"" + f + "\" is not a valid package folder");
        // Creates the folder's key even when the folder holds no files; an empty folder then adds
        // no entries.
        auto& names = files[f];
        for (const auto& file : fs::directory_iterator(folder.path())) {
            std::string n = file.path().filename().string();
            RequirePlain(file, false);
            if (!IsSafeEntryFileName(n))
                throw EUsage("file name \"" + n + "\" is longer than 36 characters");
            names.push_back(n);
        }
        // Sorting here and the map's key order together fix the order of entries in the package.
        std::sort(names.begin(), names.end());
    }
    // One file in memory at a time.
    TPackageBuilder builder(c.Args[2]);
    for (const auto& [folder, names] : files) {
        for (const auto& name : names)
            builder.Add(folder, name,
                        ReadInput((dir / folder / name).string(), c.In, EntrySizeLimit(folder)));
    }
    // Called only after every Add has succeeded; an exception from ReadInput or Add skips it.
    builder.Commit();
    return VrwOk;
}

int New(TContext& c) {
    // A new game never replaces a file: the editor opens only existing packages, and an
    // author's work must not be lost to a mistyped name.
    std::error_code ec;
    // Checked with an error code, so a path whose existence cannot be determined is treated as
    // absent and the write then decides the outcome.
    if (fs::exists(c.Args[1], ec)) throw EUsage("\"" + c.Args[1] + "\" already exists");
    std::vector<TPackageEntry> entries = StarterPackageEntries(DefaultFonts(), NewGameId());
    for (TPackageEntry& e : entries) {
        // Only the xml/game.xml entry is rewritten; every other starter entry is written exactly
        // as StarterPackageEntries returned it.
        if (!SameEntryName(e.Folder, "xml") || !SameEntryName(e.Name, "game.xml")) continue;
        // The game is named after its file until the author gives it a title.
        std::unique_ptr<TXMLNode> root =
            TXMLStringReader(std::string(e.Data.begin(), e.Data.end())).Parse();
        TXMLNode* game = root->FindChild("game");
        // A starter document without a game element keeps its data unchanged, and the loop ends
        // because no other entry is of interest.
        if (!game) break;
        // stem drops the folders and the last extension, so "games/moss.vrw" gives the title
        // "moss".
        game->SetChildValue("title", fs::path(c.Args[1]).stem().string());
        TMemoryStream text;
        root->SaveToStream(text);
        e.Data = text.Data();
    }
    WritePackageFile(c.Args[1], entries);
    return VrwOk;
}

int Compress(TContext& c) {
    // Argument counts of 3 or 4 reach this point. "--fast" must come with four arguments and its
    // absence with three; for example, "compress --fast in" is refused, and so are three file
    // operands.
    const bool fast = c.Args[1] == "--fast";
    if (fast != (c.Args.size() == 4)) throw EUsage("usage: vrw compress [--fast] IN OUT");
    const size_t first = fast ? 2 : 1;
    std::vector<uint8_t> input = ReadInput(c.Args[first], c.In);
    WriteOutput(c.Args[first + 1],
                LhaCompress(input.data(), input.size(), fast ? TLhaEffort::Fast : TLhaEffort::Best),
                c.Out);
    return VrwOk;
}

int Expand(TContext& c) {
    std::vector<uint8_t> input = ReadInput(c.Args[1], c.In);
    // The expanded output is capped at MaxEntrySize, so a short stream cannot expand without
    // limit.
    WriteOutput(c.Args[2], LhaDecompress(input.data(), input.size(), MaxEntrySize()), c.Out);
    return VrwOk;
}

int Xml(TContext& c) {
    std::vector<uint8_t> input = ReadInput(c.Args[1], c.In);
    std::unique_ptr<TXMLNode> root;
    // Only parsing is caught here; a failure while writing back still goes to RunVrw.
    try {
        TXMLStringReader reader(std::string(input.begin(), input.end()));
        root = reader.Parse();
    } catch (const EVrwError& e) {
        // The reader's message as it stands, so that scripts can compare it.
        c.Err << e.what() << "\n";
        // Exit status 2 with the message on the error stream, while standard output stays empty.
        return VrwBadInput;
    }
    TMemoryStream text;
    root->SaveToStream(text);
    WriteOutput("-", text.Data(), c.Out);
    return VrwOk;
}

int Check(TContext& c) {
    const bool json = c.Args[1] == "--json";
    // Args.back() is the package in both forms, so these two tests are what keep "check --json"
    // alone from treating "--json" as the package.
    if (json && c.Args.size() != 3) throw EUsage("usage: vrw check [--json] PKG");
    if (!json && c.Args.size() != 2) throw EUsage("usage: vrw check [--json] PKG");
    const std::string& path = c.Args.back();
    RequirePackage(path);
    TDataFile package(path);
    const TPackageCheck check = CheckPackage(package);
    // If the entries cannot even be listed, nothing else was checked, so only that one problem is
    // printed.
    if (!check.ListProblem.empty()) {
        if (json)
            c.Out << FindingJson({TSeverity::Error, "", "", "", check.ListProblem}) << "\n";
        else
            c.Out << path << ": " << check.ListProblem << "\n";
        return VrwBadInput;
    }
    // Hidden entries are notes on the error stream: they neither appear among the findings nor
    // change the exit status.
    for (const auto& [folder, name] : check.Hidden)
        c.Err << "vrw: note: " << Quoted(folder, name)
              << " is hidden by an earlier entry of the same folder and name\n";
    for (const TUnreadableEntry& e : check.Unreadable) {
        if (json)
            c.Out << FindingJson({TSeverity::Error, e.Folder + "/" + e.Name, "", "", e.Problem})
                  << "\n";
        else
            c.Out << e.Folder << '\t' << e.Name << '\t' << e.Problem << '\n';
    }
    for (const TFinding& f : check.Findings)
        c.Out << (json ? FindingJson(f) : FindingText(f)) << "\n";
    const int errors = check.Errors();
    const size_t failures = check.Unreadable.size();
    c.Err << "vrw: " << check.Entries << " entries checked, " << failures << " failed; " << errors
          << " errors and " << check.Findings.size() - static_cast<size_t>(errors)
          << " warnings in the game's references\n";
    // Warnings alone still give exit status 0; any unreadable entry or any error gives exit status
    // 2.
    return failures == 0 && errors == 0 ? VrwOk : VrwBadInput;
}

int Export(TContext& c) {
    const char* const usage =
        "usage: vrw export --linux|--web [--force] [--name NAME] [--player FILE] PKG OUT";
    std::string target;
    TExportRequest request;
    std::vector<std::string> operands;
    for (size_t i = 1; i < c.Args.size(); ++i) {
        const std::string& a = c.Args[i];
        if (a == "--linux" || a == "--web") {
            if (!target.empty()) throw EUsage(usage);
            // Keeps "linux" or "web"; giving a second target flag is refused, even when it repeats
            // the first.
            target = a.substr(2);
        } else if (a == "--force") {
            request.Force = true;
        } else if ((a == "--name" || a == "--player") && i + 1 < c.Args.size()) {
            (a == "--name" ? request.Name : request.Player) = c.Args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            throw EUsage(usage);
        } else {
            operands.push_back(a);
        }
    }
    if (target.empty() || operands.size() != 2) throw EUsage(usage);
    request.Package = operands[0];
    request.Out = operands[1];
    std::error_code ec;
    // The path of the running executable, read from the proc link; if that fails, the error code
    // leaves the string empty.
    request.Tool = fs::read_symlink("/proc/self/exe", ec).string();
    try {
        const TExportResult result = ExportGame(target, request);
        for (const std::string& w : result.Warnings) c.Err << "vrw: warning: " << w << "\n";
        for (const std::string& w : result.Written) c.Out << "wrote " << w << "\n";
        if (!result.Libraries.empty()) {
            c.Out << "shipped libraries:";
            for (const std::string& l : result.Libraries) c.Out << " " << l;
            c.Out << "\n";
        }
    } catch (const EExportRefused& e) {
        c.Err << "vrw: " << e.what() << "\n";
        for (const std::string& p : e.Problems) c.Err << p << "\n";
        return VrwBadInput;
    }
    return VrwOk;
}

struct TCommand {
    const char* Name;
    // Bounds on the arguments after the command name. RunVrw rejects any count outside them, so
    // each command can index Args up to MinArgs without checking.
    size_t MinArgs; // after the command name
    size_t MaxArgs;
    const char* Synopsis;
    int (*Run)(TContext&);
};

const TCommand Commands[] = {
    {"list", 1, 2, "list PKG [FOLDER]", List},
    {"cat", 3, 3, "cat PKG FOLDER NAME", Cat},
    {"add", 4, 4, "add PKG FOLDER NAME FILE", Add},
    {"delete", 3, 3, "delete PKG FOLDER NAME", Delete},
    {"repair", 1, 1, "repair PKG", Repair},
    {"unpack", 2, 2, "unpack PKG DIR", Unpack},
    {"pack", 2, 2, "pack DIR PKG", Pack},
    {"new", 1, 1, "new PKG", New},
    {"compress", 2, 3, "compress [--fast] IN OUT", Compress},
    {"expand", 2, 2, "expand IN OUT", Expand},
    {"xml", 1, 1, "xml FILE", Xml},
    {"check", 1, 2, "check [--json] PKG", Check},
    {"export", 3, 8, "export --linux|--web [--force] [--name NAME] [--player FILE] PKG OUT",
     Export},
};

} // namespace

bool IsSafeEntryFileName(const std::string& name) {
    if (name.empty() || name.size() > static_cast<size_t>(EntryNameSize)) return false;
    if (name == "." || name == "..") return false;
    // The three-character constructor keeps the zero byte in the set; a plain literal would end at
    // it and leave only '/' and '\\'.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

int RunVrw(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err) {
    if (args.empty()) {
        err << Usage;
        return VrwBadInput;
    }
    // Help goes to standard output with status 0, unlike the usage text printed when no command is
    // given.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        out << Usage;
        return VrwOk;
    }
    if (args[0] == "--version") {
        out << Version;
        return VrwOk;
    }
    const TCommand* command = nullptr;
    for (const TCommand& candidate : Commands)
        if (args[0] == candidate.Name) command = &candidate;
    if (!command) {
        err << "vrw: unknown command \"" << args[0] << "\"; see vrw --help\n";
        return VrwBadInput;
    }
    size_t given = args.size() - 1;
    // For example, "cat PKG FOLDER" gives 2 arguments against a minimum of 3, and prints the
    // synopsis with exit status 2.
    if (given < command->MinArgs || given > command->MaxArgs) {
        err << "vrw: usage: vrw " << command->Synopsis << "\n";
        return VrwBadInput;
    }
    TContext context{args, in, out, err};
    try {
        return command->Run(context);
    } catch (const ENotFound& e) {
        err << "vrw: " << e.what() << "\n";
        return VrwNotFound;
    } catch (const EStreamError& e) {
        err << "vrw: " << e.what() << "\n";
        return VrwSystemError;
    } catch (const EVrwError& e) {
        err << "vrw: " << e.what() << "\n";
        return VrwBadInput;
    } catch (const fs::filesystem_error& e) {
        err << "vrw: " << e.what() << "\n";
        return VrwSystemError;
    } catch (const std::bad_alloc&) {
        err << "vrw: " << OutOfMemoryMessage() << "\n";
        return VrwBadInput;
    }
}
