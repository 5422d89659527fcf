#include "png/optimize.hpp"

#include <algorithm>
#include <iterator>
#include <string>

#include "error_texts.hpp"
#include "png/encode.hpp"
#include "png/evaluate.hpp"
#include "png/read/read_png.hpp"
#include "png/reductions/reductions.hpp"

namespace engine::png {

namespace {

constexpr std::size_t kMaxBytesForFillVariants = 64ull * 1024 * 1024;

void apply(PngImage& image, std::optional<PngImage> reduced) {
    if (reduced) image = std::move(*reduced);
}

/// The lossless reductions the options allow, in the order that lets each help the next.
void reduce(PngImage& image, const OptimizeOptions& options) {
    if (options.reduce_bit_depth) apply(image, reduce_16_to_8(image));
    if (options.reduce_colour_type) apply(image, reduce_alpha_channel(image));
    if (options.reduce_grey) apply(image, reduce_to_grey(image));
    if (options.reduce_grey) apply(image, reduce_grey_depth(image));
}

bool named(const Chunk& chunk, const char* name) { return std::equal(chunk.type.begin(), chunk.type.end(), name); }

/// bKGD in the result's format, or nothing when the colour has no place in it.
std::optional<std::vector<std::uint8_t>> convert_background(const PngImage& from, const PngImage& to,
                                                            const std::vector<std::uint8_t>& data) {
    std::array<std::uint16_t, 3> rgb{};  // at 16-bit scale
    if (from.colour_type == ColourType::Palette) {
        if (data.size() != 1 || data[0] >= from.palette.size()) return std::nullopt;
        const Rgba& e = from.palette[data[0]];
        rgb = {static_cast<std::uint16_t>(e[0] * 257), static_cast<std::uint16_t>(e[1] * 257),
               static_cast<std::uint16_t>(e[2] * 257)};
    } else {
        const bool grey = from.colour_type == ColourType::Grey || from.colour_type == ColourType::GreyAlpha;
        if (data.size() != (grey ? 2u : 6u)) return std::nullopt;
        const unsigned scale = 65535 / max_sample(from.bit_depth);
        for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t s = grey ? 0 : c;
            const unsigned v = (unsigned{data[2 * s]} << 8) | data[2 * s + 1];
            if (v > max_sample(from.bit_depth)) return std::nullopt;
            rgb[c] = static_cast<std::uint16_t>(v * scale);
        }
    }
    std::vector<std::uint8_t> out;
    if (to.colour_type == ColourType::Palette) {
        for (std::size_t i = 0; i < to.palette.size(); ++i) {
            const Rgba& e = to.palette[i];
            if (e[0] * 257 == rgb[0] && e[1] * 257 == rgb[1] && e[2] * 257 == rgb[2]) return std::vector<std::uint8_t>{
                static_cast<std::uint8_t>(i)};
        }
        return std::nullopt;
    }
    const unsigned scale = 65535 / max_sample(to.bit_depth);
    const bool grey = to.colour_type == ColourType::Grey || to.colour_type == ColourType::GreyAlpha;
    if (grey && (rgb[0] != rgb[1] || rgb[0] != rgb[2])) return std::nullopt;
    for (std::size_t c = 0; c < (grey ? 1u : 3u); ++c) {
        if (rgb[c] % scale != 0) return std::nullopt;
        const unsigned v = rgb[c] / scale;
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

/// Keeps the metadata valid for the result's format: bKGD is converted where the colour
/// can be expressed, sBIT and hIST are dropped once the format they describe is gone.
void retarget_chunks(const PngImage& source, PngImage& result) {
    const bool same_format = source.colour_type == result.colour_type && source.bit_depth == result.bit_depth;
    const bool same_palette = same_format && source.palette == result.palette;
    std::vector<Chunk> kept;
    for (Chunk& chunk : result.chunks_before_idat) {
        if (named(chunk, "sBIT") && !same_format) continue;
        if (named(chunk, "hIST") && !same_palette) continue;
        if (named(chunk, "bKGD") && !same_palette) {
            auto converted = convert_background(source, result, chunk.data);
            if (!converted) continue;
            chunk.data = std::move(*converted);
        }
        kept.push_back(std::move(chunk));
    }
    result.chunks_before_idat = std::move(kept);
}

}  // namespace

OptimizeOptions optimize_options() {
    OptimizeOptions options;
    options.optimise_alpha = true;
    return options;
}

namespace {

/// Offers the candidates to `add`, as functions that make them, in their fixed order (the
/// earlier one wins a tie): an offer nobody keeps is never made. Each step is a pure
/// function of the source, so the same offers come again on a second call: that is how
/// released candidates are made again. Once the candidates in the source's own colour
/// type are all offered, and before the palette versions (which none of them can equal)
/// are made: nothing more is made unless `palette_wanted()`, `own_type_done` gets the
/// image the palette is made from when it is the first candidate's copy, and
/// `palette_ahead` is called when there is a palette.
template <class Add, class Wanted, class Done, class Ahead>
void offer_candidates(PngImage& source, const OptimizeOptions& options, const Add& add, const Wanted& palette_wanted,
                      const Done& own_type_done, const Ahead& palette_ahead) {
    // Transparent pixels in colour 0 merge into one colour (or a colour key); the
    // untouched colours and neighbours' colours may compress better, so all are tried.
    // After that only the source's header, palette and chunks are read: the plain image
    // takes its pixels, not a copy.
    std::optional<PngImage> changed = options.optimise_alpha ? optimise_alpha(source) : std::nullopt;
    PngImage plain;
    {
        std::vector<std::uint8_t> pixels = std::move(source.data);
        source.data = {};
        plain = source;
        plain.data = std::move(pixels);
    }
    plain.interlaced = false;
    reduce(plain, options);
    std::optional<PngImage> indexed;
    if (options.optimise_alpha) {
        // Where no pixel changes, the zeroed image is the plain one: take it, not a copy.
        const bool distinct = changed.has_value();
        PngImage zeroed;
        if (distinct) {
            zeroed = std::move(*changed);
            zeroed.interlaced = false;
            reduce(zeroed, options);
        } else {
            zeroed = std::move(plain);
        }
        if (zeroed.colour_type != ColourType::Palette) add([&] { return zeroed; });
        if (distinct && plain.colour_type != ColourType::Palette) add([&] { return std::move(plain); });
        // Each variant is a whole copy of the pixels; very large images try only two.
        if (zeroed.data.size() <= kMaxBytesForFillVariants)
            for (TransparentFill fill : {TransparentFill::Left, TransparentFill::Up})
                if (auto filled = fill_transparent(zeroed, fill)) add([&] { return std::move(*filled); });
        indexed = std::move(zeroed);
    } else {
        if (plain.colour_type != ColourType::Palette) add([&] { return plain; });
        indexed = std::move(plain);
    }
    if (!palette_wanted()) return;
    if (indexed->colour_type != ColourType::Palette) {
        if (options.reduce_colour_type) own_type_done(*indexed);
        indexed = options.reduce_colour_type ? reduce_to_palette(*indexed) : std::nullopt;
    }
    if (indexed) {
        palette_ahead();
        if (options.reduce_palette) {
            for (PaletteOrder order : {PaletteOrder::FirstUse, PaletteOrder::Luminance}) {
                add([&] {
                    auto reduced = reduce_palette(*indexed, order);
                    return reduced ? std::move(*reduced) : *indexed;
                });
            }
        } else {
            add([&] { return std::move(*indexed); });
        }
    }
}

void release(std::vector<std::uint8_t>& data) { std::vector<std::uint8_t>().swap(data); }

/// Makes again the candidates marked in `wanted`, in their places; the others stay empty.
Result<void> remake_candidates(PendingOptimize& pending, const std::vector<bool>& wanted) {
    auto read = read_png(pending.file);
    if (!read) return std::unexpected(read.error());
    std::size_t offer = 0, next = 0;
    offer_candidates(
        *read, pending.options,
        [&](const auto& make) {
            if (!pending.offers[offer++]) return;
            const std::size_t c = next++;
            if (wanted[c]) pending.candidates[c] = make();
        },
        // The palette versions come last: none need making when no later candidate is wanted.
        [&] { return std::find(wanted.begin() + static_cast<std::ptrdiff_t>(next), wanted.end(), true) != wanted.end(); },
        [](PngImage&) {}, [] {});
    return {};
}

/// Ranks the trials of candidates [first, candidates.size()) and appends them to `all`
/// (still unordered). A group whose trials all failed ranks them all last.
void rank_group(std::vector<PngImage>& candidates, std::size_t first, const OptimizeOptions& options, Ranking& all) {
    if (first == candidates.size()) return;
    // The group is lent to the ranking and given back, not copied.
    std::vector<PngImage> group(std::make_move_iterator(candidates.begin() + first),
                                std::make_move_iterator(candidates.end()));
    std::vector<Trial> trials;
    for (std::size_t c = 0; c < group.size(); ++c)
        for (FilterStrategy filter : options.filters) trials.push_back({c, filter});
    auto ranking = rank_trials(group, trials, options.fast_evaluation, options.evaluation_level,
                               options.deflate_level, options.skip_repeated_trials, options.trial_memory);
    std::move(group.begin(), group.end(), candidates.begin() + first);
    const std::size_t offset = all.trials.size();
    all.fast = options.fast_evaluation;
    all.final_level = options.deflate_level;
    all.width = std::max(all.width, ranking ? ranking->width : std::size_t{2});
    for (std::size_t i = 0; i < trials.size(); ++i) {
        all.trials.push_back({trials[i].candidate + first, trials[i].filter});
        all.choices.push_back(ranking ? std::move(ranking->choices[i]) : std::vector<RowFilter>{});
        all.same_as.push_back((ranking ? ranking->same_as[i] : i) + offset);
        all.sizes.push_back(ranking ? ranking->sizes[i] : SIZE_MAX);
        if (!all.fast) all.streams.push_back(ranking ? std::move(ranking->streams[i]) : std::nullopt);
    }
}

}  // namespace

Result<PendingOptimize> start_optimize(std::span<const std::uint8_t> file, const OptimizeOptions& requested) {
    auto read = read_png(file);
    if (!read) return std::unexpected(read.error());
    PendingOptimize pending;
    pending.file = file;
    pending.force = requested.force;
    PngImage& source = pending.source;
    source = std::move(*read);

    // The frames of an animated PNG (fdAT) are stored in the header's format and palette,
    // so only the default image's row filters and compression may change.
    OptimizeOptions& options = pending.options;
    options = requested;
    const auto animated = std::any_of(source.chunks_before_idat.begin(), source.chunks_before_idat.end(),
                                      [](const Chunk& c) { return named(c, "acTL"); });
    if (animated) {
        options.optimise_alpha = options.reduce_bit_depth = options.reduce_colour_type = false;
        options.reduce_palette = options.reduce_grey = false;
    }

    // The candidates in the source's colour type are ranked, and their pixels let go, before
    // the palette versions are made: the two groups are never in memory at once. Trials
    // and candidates keep their order, and each trial's size and filters are its own, so
    // the ranking is the one of all candidates together.
    std::vector<PngImage>& candidates = pending.candidates;
    Ranking& ranking = pending.ranking;
    ranking.trials.clear();
    ranking.width = 0;
    std::size_t ranked = 0;
    auto let_go_ranked = [&] {
        if (candidates.empty() || options.hold_candidates) return;
        pending.released = true;
        for (PngImage& candidate : candidates) release(candidate.data);
    };
    offer_candidates(
        source, options,
        [&](const auto& make) {
            PngImage image = make();
            for (const PngImage& seen : candidates)
                if (seen.colour_type == image.colour_type && seen.bit_depth == image.bit_depth &&
                    seen.colour_key == image.colour_key && seen.palette == image.palette && seen.data == image.data) {
                    pending.offers.push_back(false);
                    return;
                }
            pending.offers.push_back(true);
            candidates.push_back(std::move(image));
        },
        [] { return true; },
        [&](PngImage& palette_source) {
            // The image the palette comes from is the first candidate's twin: while the
            // group is ranked only the candidate holds the pixels, and then the twin takes them.
            if (candidates.empty() || options.hold_candidates) return;
            const PngImage& first = candidates.front();
            if (first.colour_type != palette_source.colour_type || first.bit_depth != palette_source.bit_depth ||
                first.data.size() != palette_source.data.size())
                return;
            release(palette_source.data);
            rank_group(candidates, ranked, options, ranking);
            ranked = candidates.size();
            palette_source.data = std::move(candidates.front().data);
            let_go_ranked();
        },
        [&] {
            rank_group(candidates, ranked, options, ranking);
            ranked = candidates.size();
            let_go_ranked();
        });
    // The working copies the candidates came from are gone before the trials need room.
    rank_group(candidates, ranked, options, ranking);

    const std::vector<std::size_t>& sizes = ranking.sizes;
    if (ranking.trials.empty()) return fail(std::string(texts::kPngCompressFailed));
    // Ranked by (size, trial index): a total order, so thread timing cannot change it.
    ranking.order.resize(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) ranking.order[i] = i;
    std::stable_sort(ranking.order.begin(), ranking.order.end(),
                     [&](std::size_t a, std::size_t b) { return sizes[a] < sizes[b]; });
    if (ranking.best_size() == SIZE_MAX) return fail(std::string(texts::kPngCompressFailed));
    return pending;
}

void release_candidates(PendingOptimize& pending) {
    for (PngImage& candidate : pending.candidates) release(candidate.data);
    pending.released = true;
}

Result<std::vector<std::uint8_t>> finish_optimize(PendingOptimize pending) {
    // Only the finalists' pixels are read from here on.
    const std::vector<bool> wanted = pending.ranking.finalist_candidates(pending.candidates.size());
    for (std::size_t c = 0; c < pending.candidates.size(); ++c)
        if (!wanted[c]) release(pending.candidates[c].data);
    if (pending.released) {
        if (auto remade = remake_candidates(pending, wanted); !remade) return std::unexpected(remade.error());
    }
    auto winner = finish_trials(pending.candidates, pending.ranking);
    if (!winner) return std::unexpected(winner.error());

    PngImage& chosen = pending.candidates[pending.ranking.trials[winner->trial].candidate];
    retarget_chunks(pending.source, chosen);
    auto out = write_png(chosen, winner->zlib);
    const std::span<const std::uint8_t> file = pending.file;
    if (!pending.force && out.size() >= file.size()) return std::vector<std::uint8_t>(file.begin(), file.end());
    return out;
}

Result<std::vector<std::uint8_t>> optimize_png(std::span<const std::uint8_t> file, const OptimizeOptions& options) {
    auto pending = start_optimize(file, options);
    if (!pending) return std::unexpected(pending.error());
    return finish_optimize(std::move(*pending));
}

}  // namespace engine::png
