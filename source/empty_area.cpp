// Placeholder so an area without sources yet still forms a library.
