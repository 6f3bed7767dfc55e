#pragma once

// A diagram a test reads or builds, released with everything it holds.

#include "model/projectdata.h"

#include <memory>

struct DiagramDeleter
{
    void operator()(ProjectData *data) const
    {
        if (data) {
            data->erase();
            delete data;
        }
    }
};
using Diagram = std::unique_ptr<ProjectData, DiagramDeleter>;
