/*
 * Keeps two forms of each fill and alignment choice in step: the name a scene file gives and the
 * enum value the code works with. On waking, a component turns names into values, logging an
 * unknown or unfitting one and falling back to a usable value. The setters go the other way,
 * storing the value and rewriting the name from it. Both directions use the same name tables.
 */
#include "platform/ui/graphic.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace toni {

namespace {

// Position is meaning in these tables: each index is cast to and from its enum, so a table and its
// enum must change together and in the same order.
constexpr const char* k_fill_methods[] = {"none",     "horizontal", "vertical",
                                          "radial90", "radial180",  "radial360"};
constexpr const char* k_fill_origins[] = {"left",        "right",    "bottom",    "top",
                                          "bottom_left", "top_left", "top_right", "bottom_right"};
// Three rows of three: upper_left is 0, middle_center is 4, lower_right is 8.
constexpr const char* k_alignments[] = {"upper_left",  "upper_center",  "upper_right",
                                        "middle_left", "middle_center", "middle_right",
                                        "lower_left",  "lower_center",  "lower_right"};

// The index of `name` in `names`, or -1.
template <size_t N>
int index_of(const char* const (&names)[N], const std::string& name) {
    // The match is exact, including case: "vertical" in the fill methods gives 2, "Vertical" gives
    // -1.
    for (size_t i = 0; i < N; ++i)
        if (name == names[i]) return static_cast<int>(i);
    return -1;
}

template <size_t N>
std::string listing(const char* const (&names)[N]) {
    std::string out;
    // The separator comes before every name but the first, giving "none, horizontal, vertical" and
    // so on.
    for (size_t i = 0; i < N; ++i) out += (i ? ", " : "") + std::string(names[i]);
    return out;
}

void bad_name(const Component& c, const char* type, const char* field, const std::string& value,
              const std::string& allowed) {
    log_error(std::string(type) + " on '" + c.object().name() + "': field '" + field + "' is '" +
              value + "', not one of " + allowed);
}

} // namespace

// Like the two lookups after it, this has no range check: the value must be one the enum declares.
const char* fill_method_name(FillMethod m) {
    return k_fill_methods[static_cast<int>(m)];
}
const char* fill_origin_name(FillOrigin o) {
    return k_fill_origins[static_cast<int>(o)];
}
const char* text_alignment_name(TextAlignment a) {
    return k_alignments[static_cast<int>(a)];
}

// Each origin returned here passes fill_origin_fits for its method, so callers can fall back to it
// without checking again. The methods none and horizontal share left.
FillOrigin default_fill_origin(FillMethod m) {
    switch (m) {
    case FillMethod::vertical:
    case FillMethod::radial180:
    case FillMethod::radial360:
        return FillOrigin::bottom;
    case FillMethod::radial90:
        return FillOrigin::bottom_left;
    default:
        return FillOrigin::left;
    }
}

// Straight fills start from an edge on their own axis, radial90 from a corner, and the wider
// radial fills from any edge. With none the origin has no bearing, so all are accepted.
bool fill_origin_fits(FillMethod m, FillOrigin o) {
    switch (m) {
    case FillMethod::none:
        return true;
    case FillMethod::horizontal:
        return o == FillOrigin::left || o == FillOrigin::right;
    case FillMethod::vertical:
        return o == FillOrigin::bottom || o == FillOrigin::top;
    case FillMethod::radial90:
        return o == FillOrigin::bottom_left || o == FillOrigin::top_left ||
               o == FillOrigin::top_right || o == FillOrigin::bottom_right;
    case FillMethod::radial180:
    case FillMethod::radial360:
        return o == FillOrigin::left || o == FillOrigin::right || o == FillOrigin::bottom ||
               o == FillOrigin::top;
    }
    // Reached only by a value outside the cases above.
    return false;
}

// ---- Image

void Image::set_fill(FillMethod method, FillOrigin origin, bool clockwise) {
    fill_method_ = method;
    // An unfitting origin is replaced without a message: vertical with left is stored as vertical
    // with bottom.
    fill_origin_ = fill_origin_fits(method, origin) ? origin : default_fill_origin(method);
    fill_clockwise_ = clockwise;
    // The names come from the stored values, not the arguments, so they show the replacement too.
    fill_method_name_ = fill_method_name(fill_method_);
    fill_origin_name_ = fill_origin_name(fill_origin_);
}

void Image::on_awake() {
    // Panels run this code as well; the cast lets the messages name the type the scene author
    // wrote.
    const char* type = dynamic_cast<const Panel*>(this) ? "Panel" : "Image";
    int method = index_of(k_fill_methods, fill_method_name_);
    if (method < 0) {
        bad_name(*this, type, "fill_method", fill_method_name_, listing(k_fill_methods));
        // Index 0 is "none", so an unknown method leaves the image without a fill.
        method = 0;
    }
    // The method has to be settled first, because the origin is judged against it.
    fill_method_ = static_cast<FillMethod>(method);
    // An empty origin name keeps this default silently; only a name that is given and does not fit
    // is logged.
    fill_origin_ = default_fill_origin(fill_method_);
    if (!fill_origin_name_.empty()) {
        const int origin = index_of(k_fill_origins, fill_origin_name_);
        if (origin >= 0 && fill_origin_fits(fill_method_, static_cast<FillOrigin>(origin)))
            fill_origin_ = static_cast<FillOrigin>(origin);
        else
            log_error(std::string(type) + " on '" + object().name() + "': field 'fill_origin' '" +
                      fill_origin_name_ + "' does not fit fill method '" +
                      fill_method_name(fill_method_) + "'; it starts from " +
                      fill_origin_name(fill_origin_));
    }
}

// ---- Text

void Text::declare(TypeBuilder<Text>& type) {
    declare_graphic(type);
    // The alignment is declared as its name, not its enum, which is why on_awake has to translate
    // it.
    type.field("text", &Text::text_)
        .field("font_size", &Text::font_size_)
        .field("alignment", &Text::alignment_name_)
        .field("right_to_left", &Text::right_to_left_)
        .field("plate", &Text::plate_);
}

void Text::set_alignment(TextAlignment a) {
    alignment_ = a;
    alignment_name_ = text_alignment_name(a);
}

void Text::on_awake() {
    const int a = index_of(k_alignments, alignment_name_);
    if (a < 0) bad_name(*this, "Text", "alignment", alignment_name_, listing(k_alignments));
    // An unknown name has been logged by now, and the label is centred both ways instead.
    alignment_ = a < 0 ? TextAlignment::middle_center : static_cast<TextAlignment>(a);
}

} // namespace toni
