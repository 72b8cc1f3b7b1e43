#pragma once
// Saved games of the game services, opened by name and read and written as bytes.
namespace bs {

class SavedGames {
public:
    virtual ~SavedGames() = default;
};

}  // namespace bs
