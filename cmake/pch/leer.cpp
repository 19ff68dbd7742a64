// The precompiled headers' host targets compile this empty file only.
