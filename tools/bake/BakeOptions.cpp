// Command-line parsing with CLI11, plus the checks of form that CLI11 cannot
// express (file extensions, "WxH", "all" or a count).
#include "BakeOptions.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <sstream>

#include <CLI/CLI.hpp>

#include "files/PrintableText.h"
#include "params/PanelLabels.h"

namespace {

// Bounds each side separately. The largest picture allowed is 16384 x 16384 = 268435456 pixels, a
// count that still fits in a 32-bit int.
constexpr int largestImageSide = 16384;

// Accepts a whole decimal number from 0 up and nothing around it. "12x" stops before the end, "-1"
// parses but fails the sign test, and a number too large for int64_t sets an error status. A
// refused text may still have changed value ("-1" does), so callers must not use it after false.
bool parseCount(const std::string& text, int64_t& value) {
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && status == std::errc() && end == text.data() + text.size() && value >= 0;
}

// Splits at the first lowercase x and needs each half to be one complete number. "1900x1000" gives
// 1900 and 1000, "1900X1000" has no separator, and "800x600x2" fails because the second number
// stops before "x2". Width and height may already be written when this returns false.
bool parseSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string::npos) {
        return false;
    }
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const auto w = std::from_chars(begin, begin + x, width);
    const auto h = std::from_chars(begin + x + 1, end, height);
    return w.ec == std::errc() && w.ptr == begin + x && h.ec == std::errc() && h.ptr == end && width >= 1 &&
           height >= 1 && width <= largestImageSide && height <= largestImageSide;
}

bool endsWithPng(const std::string& path) {
    // Without this test, size() - 4 would wrap around for a short path and substr would throw.
    if (path.size() < 4) {
        return false;
    }
    std::string extension = path.substr(path.size() - 4);
    for (char& c : extension) {
        // Folds ASCII capitals only, whatever the locale, so ".PNG" passes: 'P' is 80 and 'p' is
        // 112, 32 apart.
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return extension == ".png";
}

// One line per parameter: its name, type, and for each generator the panel
// label and the allowed range ("-" where the generator has no such value;
// "(preset/--set only)" where its panel has no widget for it).
void listParameters(std::ostream& out) {
    // Builds one generator's cell of the table. The applicability test comes first, so a label and
    // a range are only asked for where the parameter exists. A null label means the panel has no
    // widget, yet the range is still shown because a preset or --set can reach the value.
    const auto column = [](const PlanetParameter& parameter, GeneratorKind kind) {
        if (!appliesTo(parameter, kind)) {
            return std::string("-");
        }
        const char* label = panelLabel(parameter, kind);
        return std::string(label != nullptr ? label : "(preset/--set only)") + ": " +
               describeRange(rangeFor(parameter, kind), parameter.type);
    };
    char line[256];
    std::snprintf(line, sizeof(line), "%-25s %-5s %-52s %s\n", "parameter", "type",
                  "marching-cubes panel label: range", "sphere panel label: range");
    out << line;
    for (const PlanetParameter& parameter : planetParameters()) {
        // Indexed by the numeric value of the parameter's type, so the names must stay in the
        // order of that enumeration, and a new type needs a name here.
        static const char* typeNames[] = {"int", "float", "bool", "vec3"};
        // The strings returned by column are temporaries that live until this full statement ends,
        // so their c_str() pointers are valid for the call but must not be kept. The widths are
        // minimums: a long label pushes the next column right instead of being cut.
        std::snprintf(line, sizeof(line), "%-25s %-5s %-52s %s\n", parameter.name,
                      typeNames[static_cast<int>(parameter.type)],
                      column(parameter, GeneratorKind::MarchingCubes).c_str(),
                      column(parameter, GeneratorKind::Sphere).c_str());
        out << line;
    }
    out << "Colours are 0 to 255 per component, as the panels show them.\n";
}

// CLI11's own messages quote the arguments as given: every byte outside
// printable ASCII (line ends included) is escaped as \xNN and a long message
// is cut with its length noted; CLI11's own quotes are kept.
std::string printableMessage(std::string_view text) {
    constexpr size_t longestMessage = 400;
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string result;
    // The limit counts bytes of the input, before escaping. As one byte can become four
    // characters, the result can reach 1600 characters plus the length note.
    for (const char c : text.substr(0, longestMessage)) {
        // A plain char may be signed, and a byte from 0x80 up would then be negative and index
        // outside hexDigits. A line feed, 0x0a, gives the digits 0 and a, written as \x0a.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            result.push_back(c);
        } else {
            result += "\\x";
            result.push_back(hexDigits[byte >> 4]);
            result.push_back(hexDigits[byte & 0xF]);
        }
    }
    if (text.size() > longestMessage) {
        result += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return result;
}

// Returns the exit code so that a failed check can report and leave the parser in one statement.
int usageError(std::ostream& err, const std::string& message) {
    err << "veltrane-bake: " << message << "\nRun with --help for more information.\n";
    return bakeBadUsage;
}

} // namespace

// Returns an exit code when the run ends here, after help, the parameter list or a usage error,
// and nullopt when the bake should go on. CLI11 first fills the options, then the checks below
// convert the values kept as text and refuse combinations that make no sense. After an error the
// options may be half filled and must not be used.
std::optional<int> parseBakeOptions(const std::vector<std::string>& args, BakeOptions& options,
                                    std::ostream& out, std::ostream& err) {
    CLI::App app{"Generates a Veltrane planet without a window and writes its mesh, preset or picture.",
                 "veltrane-bake"};
    // Starts as a valid name because it is converted after parsing whether or not the option was
    // given.
    std::string generator = "marching-cubes";
    // Kept as text because it holds either a count or the word "all", which a numeric option could
    // not take.
    std::string erode;
    std::string size;
    bool listOnly = false;
    CLI::Option* generatorOption =
        app.add_option("--generator", generator, "marching-cubes (default) or sphere")
            ->check(CLI::IsMember({"marching-cubes", "sphere"}));
    CLI::Option* presetOption =
        app.add_option("--preset", options.presetPath, "load parameters from a preset file (JSON)");
    // Each --set takes exactly one value. Without allow_extra_args(false) this list option would
    // also swallow the arguments that follow it.
    app.add_option("--set", options.settings,
                   "NAME=VALUE: set a parameter by its member name, after the preset; repeatable "
                   "(e.g. gridDetail=120, noiseOffset=1,2,3, enableCaves=1)")
        ->allow_extra_args(false);
    std::string seed;
    CLI::Option* seedOption = app.add_option(
        "--seed", seed,
        "0 to 4294967295, in decimal: set the noise, mountain and mask offsets from this seed as the app's "
        "\"Seed\" field does (after --preset, before --set)");
    app.add_option("--erode", erode, "sphere generator: erosion batches to run after generating, or 'all'");
    CLI::Option* outputOption = app.add_option("-o,--output", options.outputPath,
                                               "write the mesh; the format follows the extension: "
                                               ".obj, .ply or .glb");
    app.add_flag("--raw", options.raw,
                 "write the mesh exactly as generated: no cleaning, no reordering, no levels of detail");
    app.add_option("--lod", options.lodLevels,
                   "levels of detail, the full mesh included (1 to " + std::to_string(maxLodLevels) +
                       ", default 1): level i goes beside the output as FILE-lodI.EXT, in its format")
        ->check(CLI::Range(1, static_cast<int>(maxLodLevels)));
    CLI::Option* heightmapOption =
        app.add_option("--heightmap", options.heightmapPath,
                       "write a 16-bit heightmap with a JSON sidecar: six cube faces (FILE-face0..5.png) for "
                       "the sphere, one equirectangular FILE.png for marching cubes");
    CLI::Option* pngOption =
        app.add_option("--png", options.pngPath, "render the planet as the app shows it into a PNG file");
    app.add_option("--size", size, "WxH of the --png picture (default 1900x1000)");
    CLI::Option* savePresetOption = app.add_option("--save-preset", options.savePresetPath,
                                                   "write the full parameter set used to a preset");
    app.add_option("--shaders", options.shaderDirectory,
                   "folder of the shader files for --png (default: Resources/Shaders)");
    CLI::Option* tilesOption = app.add_option(
        "--tiles", options.tilesPath,
        "marching cubes: write a 3D Tiles 1.1 tileset (tileset.json and glb tiles) into this folder");
    app.add_flag("--plain", options.plainTiles, "--tiles: plain tiles (float attributes, no compression)");
    app.add_option("--brick-cells", options.brickCells,
                   "--tiles: cubes per brick edge, one leaf tile each (default 64)")
        ->check(CLI::Range(4, 4096));
    // Stays empty when the option is absent, which leaves options.maxVertices at the value it came
    // in with.
    std::string maxVertices;
    app.add_option(
        "--max-vertices", maxVertices,
        "marching cubes: stop the build once the mesh has more vertices than this (default: as many "
        "as the free memory holds when the build starts)");
    app.add_flag("--quiet", options.quiet, "no progress lines on standard error");
    app.add_flag("--stats-json", options.statsJson, "print the summary as one JSON object");
    app.add_flag("--list-parameters", listOnly, "list every parameter with its allowed range, then exit");

    // CLI11's vector overload takes its arguments from the back, so they must be handed over last
    // first: "--png a.png" goes in as "a.png", "--png".
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& failure) {
        // CLI11 reports help and usage errors by exception; its own exit
        // codes are folded into this tool's two. An error is written as
        // CLI11 would, with the arguments it quotes made printable.
        if (failure.get_exit_code() != 0) {
            err << printableMessage(failure.what()) << "\nRun with --help for more information.\n";
            return bakeBadUsage;
        }
        // CLI11 chooses the text for a help request itself and would print to the process's own
        // streams by default. The string streams bring that text to the streams the caller passed.
        std::ostringstream helpText;
        std::ostringstream errorText;
        app.exit(failure, helpText, errorText);
        out << helpText.str();
        err << errorText.str();
        return bakeDone;
    }

    // Comes before the checks of form, so the list is printed even when, say, --erode holds a bad
    // count. Errors CLI11 finds itself still win.
    if (listOnly) {
        listParameters(out);
        return bakeDone;
    }
    // An empty path given on purpose would otherwise read as no option at all.
    for (const auto& [option, path] :
         {std::pair<CLI::Option*, const std::string*>{presetOption, &options.presetPath},
          {outputOption, &options.outputPath},
          {pngOption, &options.pngPath},
          {heightmapOption, &options.heightmapPath},
          {savePresetOption, &options.savePresetPath},
          {tilesOption, &options.tilesPath}}) {
        if (option->count() > 0 && path->empty()) {
            return usageError(err, option->get_name() + " needs a file name; the path given is empty");
        }
    }
    // The default and an explicit "marching-cubes" leave the same text, so only the count tells
    // them apart. The bake needs the difference: a preset may replace the default generator but
    // must agree with one that was asked for.
    options.generatorGiven = generatorOption->count() > 0;
    // Tests the count and not the text, so an empty --seed value is refused instead of ignored.
    if (seedOption->count() > 0) {
        int64_t value = 0;
        // The upper bound must be tested before the cast below, which would turn 4294967296 into
        // seed 0.
        if (!parseCount(seed, value) || value > int64_t{UINT32_MAX}) {
            return usageError(err, "--seed expects a decimal whole number 0 to 4294967295, got \"" +
                                       printableExcerpt(seed) + "\"");
        }
        options.seed = static_cast<uint32_t>(value);
    }
    // Needs no check of its own, since CLI11 has admitted only the two known names.
    parseGeneratorName(generator, options.generator);
    if (!maxVertices.empty()) {
        int64_t value = 0;
        if (!parseCount(maxVertices, value) || value < 1) {
            return usageError(err, "--max-vertices expects a decimal whole number of at least 1, got \"" +
                                       printableExcerpt(maxVertices) + "\"");
        }
        options.maxVertices = static_cast<size_t>(value);
    }
    if (!erode.empty()) {
        // Only a flag is set for "all", because the number of batches depends on the droplet
        // settings, which the bake resolves later from the preset and --set.
        if (erode == "all") {
            options.erodeAll = true;
        } else if (!parseCount(erode, options.erodeBatches)) {
            return usageError(err, "--erode expects a number of batches or 'all', got \"" +
                                       printableExcerpt(erode) + "\"");
        }
    }
    // Besides checking the extension, this call fills in the format that the export later uses.
    if (!options.outputPath.empty() && !meshFormatFromPath(options.outputPath, options.outputFormat)) {
        return usageError(err, "cannot tell the mesh format of " + quotedPath(options.outputPath) +
                                   ": the output must end in .obj, .ply or .glb");
    }
    // One level is just the full mesh, so --lod 1 passes even with --raw or without an output.
    if (options.lodLevels > 1 && (options.outputPath.empty() || options.raw)) {
        return usageError(err, "--lod needs a mesh output (-o FILE) and no --raw");
    }
    // The flag is false unless given, but brickCells has a default, so its value cannot show
    // whether the option was used. Counting also refuses "--brick-cells 64" without --tiles.
    if (options.tilesPath.empty() && (options.plainTiles || app.count("--brick-cells") > 0)) {
        return usageError(err, "--plain and --brick-cells apply to --tiles only");
    }
    if (!options.heightmapPath.empty() && !endsWithPng(options.heightmapPath)) {
        return usageError(err, "--heightmap writes PNG files: " + quotedPath(options.heightmapPath) +
                                   " must end in .png");
    }
    if (!options.pngPath.empty() && !endsWithPng(options.pngPath)) {
        return usageError(err,
                          "--png writes PNG files: " + quotedPath(options.pngPath) + " must end in .png");
    }
    // The missing --png is reported before the size is parsed, so a stray --size gets the message
    // that matters. Without --size the picture keeps the default sides.
    if (!size.empty()) {
        if (options.pngPath.empty()) {
            return usageError(err, "--size applies to --png only");
        }
        if (!parseSize(size, options.pngWidth, options.pngHeight)) {
            return usageError(err, "--size expects WIDTHxHEIGHT with each side 1 to " +
                                       std::to_string(largestImageSide) + ", got \"" +
                                       printableExcerpt(size) + "\"");
        }
    }
    // Whether --tiles and --erode suit the generator is left to the bake, because the preset, not
    // loaded yet, may still change the generator.
    return std::nullopt;
}
