#pragma once

#include "pickers/tagfiltermodel.h"

// The line-label picker's filter of the table dialogs: the pickers' row and column rules.
class ItemFiltModel : public TagFilterModel
{
public:
    using TagFilterModel::TagFilterModel;
};
