#pragma once

#include "api_types.h"

// Each area of the API adds its POST endpoints to the route table.
void addServerInfoRoutes(RouteTable &routes);
void addAccountRoutes(RouteTable &routes);
void addCatalogueRoutes(RouteTable &routes);
void addFavouriteRoutes(RouteTable &routes);
void addNoteRoutes(RouteTable &routes);
void addViewerRoutes(RouteTable &routes);
