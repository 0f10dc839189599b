// The fourteen how-to-play pages, in the order the guide shows them. Each
// page draws itself into an empty group covering the 300 by 400 page.
#pragma once

#include <vector>

#include "kit.h"

namespace fq::pages {

using PageFn = void (*)(Group&);

// Playing: swaps, runs, the three specials and their combinations.
void swapPage(Group& g);
void runsPage(Group& g);
void stripedPage(Group& g);
void wrappedPage(Group& g);
void bombPage(Group& g);
void combinationsPage(Group& g);
// What stands in the way: pulp, icings and twirls, nets, mysteries, Popcorn.
void pulpPage(Group& g);
void blocksPage(Group& g);
void netsPage(Group& g);
void mysteryPage(Group& g);
void popcornPage(Group& g);
// The rules around the board: limits, modes, hints.
void limitsPage(Group& g);
void modesPage(Group& g);
void hintsPage(Group& g);

inline const std::vector<PageFn>& allPages() {
    static const std::vector<PageFn> pages = {swapPage,  runsPage,   stripedPage, wrappedPage, bombPage,
                                              combinationsPage, pulpPage, blocksPage, netsPage,
                                              mysteryPage, popcornPage, limitsPage, modesPage, hintsPage};
    return pages;
}

}  // namespace fq::pages
