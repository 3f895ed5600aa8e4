// The course's distributions of points: each drawn from the program's generator
// (a state of the caller's), exact to the bit as docs/starts-and-distributions.md
// writes them down, so that a seed gives the same points everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/FPoint.h"

namespace Distributions {

enum class Kind { Uniform, Gaussians, Annulus, EShape, Ar1, Laplacian };

// A distribution and its parameters; those a kind does not use are 0.
struct Recipe {
    Kind kind = Kind::Uniform;
    double dFirst = 0; // gaussians: clusters; annulus: inner radius; e-shape: bar; ar1: rho; laplacian: scale
    double dSecond = 0; // gaussians: deviation; annulus: outer radius
    bool operator==(const Recipe&) const = default;
};

// The name as the command line and the stored file give it.
const char* NameOf(Kind kind);
// Every kind, in the menu's order.
const std::vector<Kind>& Kinds();
// The defaults of a kind's parameters.
Recipe Defaults(Kind kind);
// How many parameters a kind takes (0 to 2).
int ParameterCount(Kind kind);

// "NAME[:P1[:P2]]", the parameters missing from the end taken by default. Empty
// with the reason in error for an unknown name, a malformed number or one out of
// its range.
std::optional<Recipe> Parse(std::string_view text, std::string& error);
// Whether the parameters lie in their ranges; the reason in error if not.
bool Check(const Recipe& recipe, std::string& error);
// "NAME:P1:P2" with every parameter, the shortest decimals that read back the
// same; Parse gives back the same recipe.
std::string Describe(const Recipe& recipe);

// The draws' building blocks, exposed for their tests.
// A number in (0, 1): two draws r1, r2, (32768 r1 + r2 + 0.5) / 2^30, exact.
double Uniform01(std::uint32_t& state);
// The natural logarithm of a positive finite number by a fixed series, so that it
// gives the same bits on every machine.
double Log(double s);
// Two independent standard normal numbers by the polar method.
void GaussianPair(std::uint32_t& state, double& z1, double& z2);

// n points in the plotting area nWidth by nHeight. Uniform is the classic spread
// over the whole area (two draws a point); the others are shaped in a unit square
// that is centred on the area with the area's smaller side.
std::vector<FPoint> Generate(const Recipe& recipe, std::size_t n, std::int32_t nWidth, std::int32_t nHeight,
                             std::uint32_t& state);

} // namespace Distributions
