#pragma once

// The looks' parameters, each with the reason for its value. Widths and distances are in
// picture lines (vertically) or picture pixels (horizontally).
namespace vemu::look {

// Below this many output rows per picture line a scanline and its gap do not both fit, and
// the crt look draws sharp pixels instead.
inline constexpr int minCrtRowsPerLine = 3;

// The monitor decodes its signal with a gamma of about 2.4, and the output is shown on a
// screen of about 2.2; encoding at 2.3 keeps a little of the tube's extra contrast.
inline constexpr double gammaIn = 2.4;
inline constexpr double gammaOut = 2.3;

// The beam's diameter (to 1/e^2 of its peak, as beam sizes are given) from a dark line to a
// white one: a brighter beam is wider and fills more of the gap below it, as on the tube.
inline constexpr double beamNarrowest = 0.88;
inline constexpr double beamWidest = 1.10;

// How much darker than their centres the middle of the gap between two dark lines is, which
// sets how fast the beam's light falls off. At 0.78 the gap between mid-grey lines is under
// half their peak at every size from three rows a line, and dark lines still join into areas.
inline constexpr double scanlineStrength = 0.78;

// The gaps and the mask take light away; this much more light on every line gives it back:
// white keeps 94 % of the sharp look's levels on average (87 % of its light), greys 92 %, and
// the brightest rows clip, as a hard-driven tube blooms. More would fill the gaps of white.
inline constexpr double colourBoost = 1.75;

// Neighbouring picture pixels blend over this much of a pixel around their edge: the beam's
// spot is round, and its edges in a line are soft, but a pixel's colour still reads as its own.
inline constexpr double horizontalSoftness = 0.3;

// An aperture mask two output pixels wide, green then magenta: tied to the output's own
// columns it never beats against the scaling, so it shows no moire at any size. The dimmed
// channels keep this much of their light.
inline constexpr double maskDim = 0.60;

}  // namespace vemu::look
