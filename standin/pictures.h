// The show's still pictures, each drawn at the size the show expects.
#pragma once

#include "common/canvas.h"
#include "common/text.h"

struct Fonts {
    Font bold {"DejaVuSans-Bold.ttf"};
    Font regular {"DejaVuSans.ttf"};
    Font condensed {"DejaVuSansCondensed-Bold.ttf"};
};

// The test card's title tells one made set from another at a glance.
inline constexpr const char* DefaultCardTitle = "VESK";

Canvas drawTestCard(Fonts& fonts, const std::string& title = DefaultCardTitle);  // "MIRE.JPG", 320x240
// The viewer's icon, `size` x `size`: the test card's centre square, area-averaged.
Canvas drawIcon(Fonts& fonts, int size);
Canvas drawLandscape();                     // "TUBLOPIC.JPG", 320x240 (landscape.cpp)
Canvas drawWall(Fonts& fonts);              // "MUR.JPG", 320x240, rows 35 to 184 shown
Canvas drawPanel(Fonts& fonts);             // "PANNEAU.JPG", 200x200 on white, rows 74 to 197
Canvas drawSmallLogo(Fonts& fonts);         // "LOGO.JPG", 44x22 on white
Canvas drawCredits1(Fonts& fonts);          // "CREDIT1.JPG", 256x64, shown over 200x64
Canvas drawCredits2(Fonts& fonts);          // "CREDIT2.JPG", 256x128, shown over 240x114
Canvas drawLogoTexture();                   // "MAT12.JPG", 64x64
Canvas drawLogoOpacity();                   // the loose opacity map, 64x64 grey
Canvas drawFilmDirt();                      // "KORVELINS.JPG", 256x256, multiplies the frame
Canvas drawFlash();                         // "KORVELINS2.JPG", 320x240
