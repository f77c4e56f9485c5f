// A helper of its folder.
#pragma once
