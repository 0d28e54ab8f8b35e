#pragma once

// Fills a fresh database with the demo catalogue: the category groups, the studio model
// lists, a few thousand albums and a few message-board notes. The content depends only
// on a fixed seed, so every fresh data folder holds the same catalogue. Does nothing
// when the catalogue is already there.
namespace CatalogueSeed {

void seedIfEmpty();

} // namespace CatalogueSeed
