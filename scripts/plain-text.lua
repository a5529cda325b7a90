-- A pandoc filter for the release's plain texts, read in Notepad: a heading
-- gets a line under it, so that it stands out from a one-line paragraph, and a
-- picture, which is not in the archive, gives way to its description in words.
local underline_by_level = {"=", "-", "~"}

function Header(header)
  local mark = underline_by_level[header.level] or "~"
  local content = header.content:clone()
  content:insert(pandoc.LineBreak())
  content:insert(pandoc.Str(string.rep(mark, #pandoc.utils.stringify(header))))
  return pandoc.Para(content)
end

function Image(image)
  return image.caption
end
