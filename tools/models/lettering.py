"""Writing in the world: a line of text as flat quads filling a font's outlines, so that a sign
is a model like any other (no texture). Arabic is shaped here: each letter takes its joined
form (initial, medial, final or isolated, lam and alef as their ligature) from Unicode's
presentation forms, and the line runs right to left. The font is DejaVu Sans Bold from Debian's
fonts-dejavu-core, read through Debian's python3-fonttools."""

import sys
import unicodedata

try:
    from fontTools.ttLib import TTFont
    from fontTools.pens.basePen import BasePen
except ImportError:  # Debian's package, seen from a Python installed beside the system's
    sys.path.append("/usr/lib/python3/dist-packages")
    from fontTools.ttLib import TTFont
    from fontTools.pens.basePen import BasePen

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
# The outlines are cut into horizontal bands, this many to a capital's height, none thinner
# than the least band (metres): small writing is seen from afar.
BANDS_PER_CAPITAL = 16
LEAST_BAND = 0.018
CURVE_STEPS = 4  # straight pieces per curve of an outline

# Letters that join only to the letter before them; the other Arabic letters join both ways.
RIGHT_JOINING = set("\u0622\u0623\u0625\u0627\u062f\u0630\u0631\u0632\u0648\u0624\u0629\u0649")
LAM_ALEF = {"\u0627": "LAM WITH ALEF", "\u0623": "LAM WITH ALEF WITH HAMZA ABOVE",
            "\u0625": "LAM WITH ALEF WITH HAMZA BELOW", "\u0622": "LAM WITH ALEF WITH MADDA ABOVE"}

_font = None


def font():
    global _font
    if _font is None:
        f = TTFont(FONT)
        _font = (f, f.getGlyphSet(), f.getBestCmap(), f["head"].unitsPerEm)
    return _font


def is_arabic(c):
    return "\u0600" <= c <= "\u06ff"


def shape_arabic(text):
    """`text` in reading order to its presentation forms, left to right as drawn."""
    letters = []  # (name of the letter or ligature, joining: "D", "R" or "U", the character)
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\u0644" and i + 1 < len(text) and text[i + 1] in LAM_ALEF:
            letters.append(("ARABIC LIGATURE " + LAM_ALEF[text[i + 1]], "R", None))
            i += 2
            continue
        if is_arabic(c) and unicodedata.category(c) == "Lo" and c != "\u0621":
            letters.append((unicodedata.name(c), "R" if c in RIGHT_JOINING else "D", c))
        else:
            letters.append((None, "U", c))
        i += 1
    out = []
    for k, (name, joining, c) in enumerate(letters):
        before = letters[k - 1][1] if k > 0 else "U"
        after = letters[k + 1][1] if k + 1 < len(letters) else "U"
        joins_before = joining != "U" and before == "D"
        joins_after = joining == "D" and after in "DR"
        form = {(False, False): "ISOLATED", (True, False): "FINAL", (False, True): "INITIAL",
                (True, True): "MEDIAL"}[(joins_before, joins_after)]
        if name is None:
            out.append(c)
            continue
        try:
            out.append(unicodedata.lookup(f"{name} {form} FORM"))
        except KeyError:  # a letter without that form (a ligature has no medial one)
            fallback = "FINAL" if joins_before else "ISOLATED"
            out.append(unicodedata.lookup(f"{name} {fallback} FORM"))
    return "".join(reversed(out))


class _Outline(BasePen):
    """Collects a glyph's contours as closed polygons, curves cut into straight pieces."""

    def __init__(self, glyphs, dx):
        super().__init__(glyphs)
        self.dx = dx
        self.contours, self.current = [], []

    def _moveTo(self, p):
        self.current = [(p[0] + self.dx, p[1])]

    def _lineTo(self, p):
        self.current.append((p[0] + self.dx, p[1]))

    def _qCurveToOne(self, p1, p2):
        x0, y0 = self.current[-1][0] - self.dx, self.current[-1][1]
        for k in range(1, CURVE_STEPS + 1):
            t = k / CURVE_STEPS
            a, b, c = (1 - t) ** 2, 2 * t * (1 - t), t * t
            self._lineTo((a * x0 + b * p1[0] + c * p2[0], a * y0 + b * p1[1] + c * p2[1]))

    def _curveToOne(self, p1, p2, p3):
        x0, y0 = self.current[-1][0] - self.dx, self.current[-1][1]
        for k in range(1, CURVE_STEPS + 1):
            t = k / CURVE_STEPS
            a, b, c, d = (1 - t) ** 3, 3 * t * (1 - t) ** 2, 3 * t * t * (1 - t), t ** 3
            self._lineTo((a * x0 + b * p1[0] + c * p2[0] + d * p3[0],
                          a * y0 + b * p1[1] + c * p2[1] + d * p3[1]))

    def _closePath(self):
        if len(self.current) > 2:
            self.contours.append(self.current)
        self.current = []

    _endPath = _closePath


def outlines(text):
    """The line's contours in font units, its pen starting at x = 0, and its advance."""
    f, glyphs, cmap, _ = font()
    drawn = shape_arabic(text) if any(is_arabic(c) for c in text) else text
    x, contours = 0, []
    for c in drawn:
        name = cmap.get(ord(c))
        if name is None:
            raise ValueError(f"{FONT}: no glyph for {c!r} (in {text!r})")
        pen = _Outline(glyphs, x)
        glyphs[name].draw(pen)
        contours += pen.contours
        x += f["hmtx"][name][0]
    return contours, x


def _edges(contours):
    edges = []  # (y low, y high, x at low, x at high, winding)
    for contour in contours:
        for k, (x0, y0) in enumerate(contour):
            x1, y1 = contour[(k + 1) % len(contour)]
            if y0 != y1:
                edges.append((min(y0, y1), max(y0, y1), x0 if y0 < y1 else x1,
                              x1 if y0 < y1 else x0, 1 if y1 > y0 else -1))
    return edges


def _x_at(edge, y):
    lo, hi, xlo, xhi, _ = edge
    y = min(max(y, lo), hi)
    return xlo + (xhi - xlo) * (y - lo) / (hi - lo)


def trapezoids(contours, band):
    """The filled area (non-zero winding) as trapezoids (y0, y1, left0, right0, left1, right1),
    one a band, each side following the outline edge it meets at the band's middle. A band
    whose sides carry on the straight sides of the trapezoid below it (within a third of a
    band) lengthens that one instead: straight and gently curved strokes take few."""
    edges = _edges(contours)
    if not edges:
        return []
    bottom = min(e[0] for e in edges)
    top = max(e[1] for e in edges)
    tolerance = band / 3
    out = []
    below = []  # the trapezoids ending at the bottom of this band
    y0 = bottom
    while y0 < top:
        here = []
        y1 = min(top, y0 + band)
        mid = (y0 + y1) / 2
        crossing = sorted((_x_at(e, mid), e) for e in edges if e[0] <= mid < e[1])
        winding = 0
        for x, e in crossing:
            before = winding
            winding += e[4]
            if before == 0 and winding != 0:
                left = e
            elif before != 0 and winding == 0:
                l0, r0, l1, r1 = _x_at(left, y0), _x_at(e, y0), _x_at(left, y1), _x_at(e, y1)
                here.append(_carry_on(out, below, (y0, y1, l0, r0, l1, r1), tolerance))
        below = here
        y0 = y1
    return out


def _carry_on(out, below, t, tolerance):
    """Lengthens the trapezoid of `below` that `t` carries on, or adds `t`; returns its index."""
    y0, y1, l0, r0, l1, r1 = t
    for k in below:
        by0, by1, bl0, br0, bl1, br1 = out[k]
        if abs(bl1 - l0) > tolerance or abs(br1 - r0) > tolerance:
            continue
        f = (y1 - by0) / (by1 - by0)
        if (abs(bl0 + (bl1 - bl0) * f - l1) <= tolerance
                and abs(br0 + (br1 - br0) * f - r1) <= tolerance):
            out[k] = (by0, y1, bl0, br0, l1, r1)
            return k
    out.append(t)
    return len(out) - 1


def writing(text, height, centre=(0, 0, 0), facing="-z"):
    """`text` as a shape: its capitals (and Arabic's tall letters) `height` metres high,
    centred on `centre`, on a plane across z, read from the side `facing` ("-z" or "+z").
    Returns the shape and the line's width in metres."""
    contours, advance = outlines(text)
    _, _, _, em = font()
    s = height / (em * 0.73)  # the font's capitals stand 0.73 em
    cx, cy, cz = centre
    mirror = -1 if facing == "+z" else 1
    normal = [0, 0, 1 if facing == "+z" else -1]
    p, n, t = [], [], []
    band = max(height / BANDS_PER_CAPITAL, LEAST_BAND) / s
    for y0, y1, l0, r0, l1, r1 in trapezoids(contours, band):
        def at(x, y):
            return [cx + mirror * (x - advance / 2) * s, cy + (y - em * 0.36) * s, cz]
        base = len(p)
        # Counter-clockwise about the normal either way: mirrored, the right side comes first.
        p += [at(r0, y0), at(l0, y0), at(l1, y1), at(r1, y1)]
        n += [normal] * 4
        t += [(base, base + 1, base + 2), (base, base + 2, base + 3)]
    return (p, n, t), advance * s
