#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace toni {

class SceneObject;
class World;

// A scene, template or build table that cannot be used. The message names the file, the
// object and the field at fault.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Object templates from assets/templates/<name>.json, loaded on first use and kept for the
// life of the world. They are never active: copies of them are.
class TemplateLibrary {
public:
    explicit TemplateLibrary(World& world) : world_(world) {}
    ~TemplateLibrary();

    // Throws SceneError when the template is missing or damaged.
    SceneObject& get(const std::string& name);
    void clear();

private:
    World& world_;
    std::unordered_map<std::string, SceneObject*> roots_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<std::string> loading_; // to refuse a template that contains itself
    friend class SceneFileLoader;
};

// The build table: build indexes 1..14 and names ("MainMenu") to scene files.
struct BuildTable {
    static const BuildTable& shared(); // assets/build_table.json
    static BuildTable load(const std::string& path);

    // The scene file for a name or a build index written as digits; empty when unknown.
    std::string file_for(std::string_view name_or_index) const;
    std::vector<std::string> entries() const; // every name and index, for listing

    std::unordered_map<std::string, std::string> files;
};

// Builds every object of a scene file into the world (not yet awake; the caller adopts the
// returned roots in order). Throws SceneError.
std::vector<SceneObject*> build_scene_file(World& world, const std::string& path);

} // namespace toni
