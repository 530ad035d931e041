#pragma once
// The forms' layouts give a window's height from the outside, its title bar
// and borders included; the controls lie in what is left inside.

namespace app::core {

// What the title bar and the borders take of a form's height, in twips.
inline constexpr int kTitleBarAndBordersTwips = 375;

// The inside height, in twips, of a form whose layout makes it
// `outerHeightTwips` high.
constexpr int insideHeightTwips(int outerHeightTwips)
{
    return outerHeightTwips - kTitleBarAndBordersTwips;
}

}  // namespace app::core
