-- wrk script of bench/publish_load.sh: article-data requests for random ids,
-- each thread stopping after its share of the request count.
-- Arguments: the number of articles (ids 1..N), requests per thread.
local articles, limit, answered = 1, 0, 0

function init(args)
  articles = tonumber(args[1])
  limit = tonumber(args[2])
  math.randomseed(math.floor(os.clock() * 1000000) + os.time())
end

function request()
  return wrk.format("GET", wrk.path .. "?kat=update&getartikelinfos=" .. math.random(1, articles))
end

function response(status, headers, body)
  answered = answered + 1
  if answered >= limit then
    wrk.thread:stop()
  end
end
