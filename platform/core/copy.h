#pragma once

#include <functional>
#include <string>

namespace toni {

class SceneObject;

// Makes one object of a copy, already linked under `parent` (nullptr: a root).
using MakeObject = std::function<SceneObject&(const std::string& name, SceneObject* parent)>;

// Copies a hierarchy with its components and their field values; references that pointed
// inside the original point at the matching copies. No hook runs.
SceneObject& copy_hierarchy(const SceneObject& original, SceneObject* parent,
                            const MakeObject& make);

} // namespace toni
