-- A pandoc filter for the simulator archive's README.txt, beside
-- scripts/plain-text.lua. Text in code does not wrap as words do, so a
-- long piece of code (a call with its arguments, the registry key) would
-- run past Notepad's 78 columns: it is parted at its spaces, where the
-- line may then wrap, and a part still too wide is broken after a
-- backslash and goes on at the start of the next line, as a long path is
-- printed.
local widest = 60

local function broken_at_backslashes(text, pieces)
  while #text > widest do
    local cut = nil
    for at = widest, 1, -1 do
      if text:sub(at, at) == "\\" then
        cut = at
        break
      end
    end
    if cut == nil then
      break
    end
    table.insert(pieces, pandoc.Code(text:sub(1, cut)))
    table.insert(pieces, pandoc.LineBreak())
    text = text:sub(cut + 1)
  end
  table.insert(pieces, pandoc.Code(text))
end

function Code(code)
  if #code.text <= widest then
    return nil
  end
  local pieces = {}
  local first = true
  for word in code.text:gmatch("%S+") do
    if not first then
      table.insert(pieces, pandoc.Space())
    end
    broken_at_backslashes(word, pieces)
    first = false
  end
  return pieces
end
