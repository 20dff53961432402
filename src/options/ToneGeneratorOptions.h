#pragma once
// The resonance part of a tone-generator profile: the formant model kind, the resonance nodes of
// the formant path and the selected node. The formant estimator and the formant path read it; the
// profile's other settings (fundamental, overtones, modulation) join it with the tone generator.

#include "options/ResonanceNode.h"

#include <cstddef>
#include <vector>

namespace Options {

class ToneGeneratorOptions
{
public:
    // Formant model kinds of the resonance filters.
    enum FormantModel { FantModel = 0, BiQuadModel = 1, CosModel = 2, LorentzModel = 3 };

    // A profile's "formantModelType": missing, 0 or negative reads as the biquad model.
    static int formantModelTypeFromStored(bool present, int stored)
    {
        return present && stored > 0 ? stored : BiQuadModel;
    }

    // The node at the selected index, else the default node.
    ResonanceNode& currentNode() { return selectedNode() ? *selectedNode() : defaultNode; }
    const ResonanceNode& currentNode() const { return selectedNode() ? *selectedNode() : defaultNode; }

    FilterSet& currentFilters() { return currentNode().filterSet; }
    const FilterSet& currentFilters() const { return currentNode().filterSet; }

    ResonanceNode* selectedNode()
    {
        return validIndex() ? &nodes[static_cast<std::size_t>(selectedNodeIndex)] : nullptr;
    }
    const ResonanceNode* selectedNode() const
    {
        return validIndex() ? &nodes[static_cast<std::size_t>(selectedNodeIndex)] : nullptr;
    }

    int formantModelType = BiQuadModel;
    std::vector<ResonanceNode> nodes; // "Nodes", in path order
    int selectedNodeIndex = -1;
    ResonanceNode defaultNode;
    // The formant filter of the current node whose envelope point is being dragged (-1: none).
    int editedFilterIndex = -1;

private:
    bool validIndex() const
    {
        return selectedNodeIndex >= 0 && static_cast<std::size_t>(selectedNodeIndex) < nodes.size();
    }
};

} // namespace Options
