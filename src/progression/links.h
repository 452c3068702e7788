#pragma once
// The game's external links. Their values are game settings read from the
// configuration (data/config/links.json) at start-up and handed in here;
// components read them when a button is pressed.
#include <string>

namespace progression {

struct Links {
  std::string storePageLink;      // the game's own store page
  std::string developerPageLink;  // the maker's page of games in the store
  // The three cross-promotion buttons of the mission scene.
  std::string promoLinkA;
  std::string promoLinkB;
  std::string promoLinkC;
};

// The links in force (empty until the configuration is read).
Links& game_links();

}  // namespace progression
